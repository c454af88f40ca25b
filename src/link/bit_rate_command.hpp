// The bit-rate commands: "B" then "H", "M" or "L" (either case) and CR switch the drive to
// 9600, 4800 or 1200 bps once the CR is in. No answer comes; the PC's end must follow, once the
// command's last bit has left the line.
#pragma once

#include <optional>

#include "link/drive_line.hpp"

namespace korax {

// The rate that the line in `line`, its CR at `last`, switches both ends to; none for any other
// line.
std::optional<LineSettings> BitRateCommandSettings(const LineBuffer& line, int last);

}  // namespace korax
