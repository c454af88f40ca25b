// The PC tick count from CLOCK_MONOTONIC.
#include "host/monotonic_clock.hpp"

#include <time.h>

namespace korax {

namespace {
// One tick is 65536/1193182 s; the products are kept in 128 bits so a long run cannot overflow.
constexpr std::int64_t kTickNumerator = 65536;
constexpr std::int64_t kTickDenominator = 1193182;
}  // namespace

std::int64_t MonotonicNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

MonotonicClock::MonotonicClock() : start_ns_(MonotonicNowNs()) {}

std::uint32_t MonotonicClock::ElapsedTicks() {
  const std::int64_t elapsed = MonotonicNowNs() - start_ns_;
  if (elapsed <= 0) return 0;
  const __int128 ticks =
      static_cast<__int128>(elapsed) * kTickDenominator / (kTickNumerator * kNsPerSecond);
  return static_cast<std::uint32_t>(ticks);
}

std::int64_t MonotonicClock::TickTimeNs(std::uint32_t tick) const {
  const __int128 numerator = static_cast<__int128>(tick) * kTickNumerator * kNsPerSecond;
  return start_ns_ +
         static_cast<std::int64_t>((numerator + kTickDenominator - 1) / kTickDenominator);
}

}  // namespace korax
