// The PC timer tick count: whole ticks of 65536/1193182 s (about 18.2 a second) since start.
#pragma once

#include <cstdint>

namespace korax {

inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t ElapsedTicks() = 0;
};

}  // namespace korax
