// Lets a polling loop sleep until something can happen, so waiting costs no CPU.
#pragma once

#include <cstdint>
#include <optional>

namespace korax {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Sleeps until a key arrives, a byte comes in on the line, the transmitter changes state, or
  // (when given) the tick count reaches wake_tick. May return early; callers poll again.
  virtual void Wait(std::optional<std::uint32_t> wake_tick) = 0;
  // The same while a key is already queued and the caller polls the line, not the keys: a
  // key that is waiting must not end the sleep, or a wait for the drive with keys typed ahead
  // would spin.
  virtual void WaitForLine(std::optional<std::uint32_t> wake_tick) { Wait(wake_tick); }
};

}  // namespace korax
