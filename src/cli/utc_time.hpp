// Times in UTC as the commands write them: a row's time to the millisecond, and the compact
// time an undo record's file is named by.
#pragma once

#include <cstdint>
#include <string>

namespace korax {

// "2026-12-20T01:05:43.577Z", from nanoseconds since 1970.
std::string UtcStamp(std::int64_t wall_ns);
// "20261220-010543": to the second, with nothing a file name or the DOS name rules mind.
std::string UtcNameStamp(std::int64_t wall_ns);

}  // namespace korax
