// Wall-clock times as UTC calendar text.
#include "cli/utc_time.hpp"

#include <array>
#include <chrono>
#include <cstdio>

namespace korax {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

struct UtcParts {
  int year;
  unsigned month, day;
  int hour, minute, second, ms;
};

UtcParts PartsOf(std::int64_t wall_ns) {
  using namespace std::chrono;
  const sys_time<milliseconds> at{milliseconds(wall_ns / kNsPerMs)};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{at - day};
  return {static_cast<int>(date.year()),
          static_cast<unsigned>(date.month()),
          static_cast<unsigned>(date.day()),
          static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()),
          static_cast<int>(time.seconds().count()),
          static_cast<int>(time.subseconds().count())};
}

}  // namespace

std::string UtcStamp(std::int64_t wall_ns) {
  const UtcParts t = PartsOf(wall_ns);
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", t.year, t.month,
                t.day, t.hour, t.minute, t.second, t.ms);
  return text.data();
}

std::string UtcNameStamp(std::int64_t wall_ns) {
  const UtcParts t = PartsOf(wall_ns);
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%04d%02u%02u-%02d%02d%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text.data();
}

}  // namespace korax
