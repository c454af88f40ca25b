// Counts and durations as the progress texts show them: 2000 as "2,000", 340 s as "5:40".
#pragma once

#include <cstdint>
#include <string>

namespace korax {

// The digits in groups of three: "2,000", "1,234,567".
std::string GroupedNumber(std::uint64_t n);

// Minutes and seconds, "5:40"; an hour and more as "1:05:40".
std::string ClockText(std::int64_t seconds);

}  // namespace korax
