// The PC tick count from CLOCK_MONOTONIC, and the monotonic time in nanoseconds that the other
// host services share.
#pragma once

#include <cstdint>

#include "platform/tick_clock.hpp"

namespace korax {

inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNowNs();

// Sleeps until CLOCK_MONOTONIC reaches `at_ns` (at once for a time past); a signal handler's
// interruption goes back to sleep.
void SleepUntilNs(std::int64_t at_ns);

// Whole ticks of 65536/1193182 s in a time of `elapsed_ns` (0 for none or a negative time).
std::uint32_t TicksIn(std::int64_t elapsed_ns);

class MonotonicClock : public TickClock {
 public:
  MonotonicClock();

  // Whole ticks of 65536/1193182 s since the clock was made.
  std::uint32_t ElapsedTicks() override;
  std::int64_t ElapsedNs() override { return MonotonicNowNs() - start_ns_; }
  // The monotonic time at which the count reaches `tick` (the first nanosecond of that tick).
  std::int64_t TickTimeNs(std::uint32_t tick) const { return start_ns_ + TickStartNs(tick); }
  std::int64_t start_ns() const { return start_ns_; }

 private:
  std::int64_t start_ns_;
};

}  // namespace korax
