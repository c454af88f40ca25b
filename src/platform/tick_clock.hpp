// The PC timer tick count: whole ticks of 65536/1193182 s (about 18.2 a second) since start,
// and the same clock to the nanosecond, the scale that waits wake up on.
#pragma once

#include <cstdint>

namespace korax {

inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t ElapsedTicks() = 0;
  // Nanoseconds since start on the clock the ticks are counted from. The drive exchange's quiet
  // windows last a few byte times, far less than a tick, so waits wake up on this scale.
  virtual std::int64_t ElapsedNs() = 0;
};

// The first nanosecond of `tick` on ElapsedNs's scale: the count reaches `tick` there.
constexpr std::int64_t TickStartNs(std::uint32_t tick) {
  const __int128 numerator = static_cast<__int128>(tick) * 65536 * 1'000'000'000;
  return static_cast<std::int64_t>((numerator + 1193182 - 1) / 1193182);
}

}  // namespace korax
