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
};

}  // namespace korax
