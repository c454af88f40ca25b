// The PC tick count from CLOCK_MONOTONIC.
#include "host/monotonic_clock.hpp"

#include <time.h>

#include <cerrno>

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

void SleepUntilNs(std::int64_t at_ns) {
  const timespec ts{static_cast<time_t>(at_ns / kNsPerSecond),
                    static_cast<long>(at_ns % kNsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

MonotonicClock::MonotonicClock() : start_ns_(MonotonicNowNs()) {}

std::uint32_t TicksIn(std::int64_t elapsed_ns) {
  if (elapsed_ns <= 0) return 0;
  // elapsed * 1193182 / (65536 * 10^9), reduced by 2 and taken apart at whole seconds so that
  // every product stays in 64 bits and each division is by a constant: this runs on every pass
  // while an answer comes in, where a 128-bit division is a call into a library.
  constexpr std::int64_t kPerSecond = kTickDenominator / 2;  // 596591
  constexpr std::int64_t kPerTick = kTickNumerator / 2;      // 32768
  const std::int64_t seconds = elapsed_ns / kNsPerSecond;
  const std::int64_t ns = elapsed_ns % kNsPerSecond;
  const std::int64_t scaled = seconds * kPerSecond;
  const std::int64_t rest = (scaled % kPerTick) * kNsPerSecond + ns * kPerSecond;
  return static_cast<std::uint32_t>(scaled / kPerTick + rest / (kPerTick * kNsPerSecond));
}

std::uint32_t MonotonicClock::ElapsedTicks() { return TicksIn(MonotonicNowNs() - start_ns_); }

}  // namespace korax
