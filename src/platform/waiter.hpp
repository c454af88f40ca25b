// Lets a polling loop sleep until something can happen, so waiting costs no CPU.
#pragma once

#include <cstdint>
#include <optional>

namespace korax {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Sleeps until a key arrives, a byte comes in on the line, the transmitter changes state, or
  // (when given) the clock's ElapsedNs reaches wake_ns. May return early; callers poll again.
  virtual void Wait(std::optional<std::int64_t> wake_ns) = 0;
  // The same while a key is already queued and the caller polls the line, not the keys: a
  // key that is waiting must not end the sleep, or a wait for the drive with keys typed ahead
  // would spin.
  virtual void WaitForLine(std::optional<std::int64_t> wake_ns) { Wait(wake_ns); }
};

}  // namespace korax
