// The command lines a simulated drive understands, parsed from one received line.
#pragma once

#include <string_view>

namespace korax::sim {

enum class CommandKind {
  kEmpty,           // a lone CR (or an axis prefix alone): no answer
  kReadParameter,   // "#nn"
  kWriteParameter,  // "#nn=value"
  kSelectEntry,     // "#DTPT=nn"
  kReadEntry,       // "*DTPT"
  kWriteEntry,      // "*DTPT=value"
  kStatus,          // one of the fifteen status queries
  kBitRate,         // "BH", "BM", "BL" (either case), the whole line
  kMonitor,         // "MON": stream position answers until the next line
  kRefused,         // a known shape with a number out of range or a value too long
  kUnknown,         // anything else
};

struct DriveCommand {
  CommandKind kind = CommandKind::kUnknown;
  int number = 0;          // parameter, entry or status index; bit rate in bps for kBitRate
  std::string_view value;  // the value of a write, viewing the parsed line
};

// Parses a line received without its CR. An axis prefix (everything up to the last colon) is
// dropped first, except for the bit-rate commands: those must be the whole line, as the PC
// switches its own rate only for the bare two letters, and the two ends must stay in step.
DriveCommand ParseCommand(std::string_view line);
// The same for a line that carries no axis prefix: a colon is just a character of it.
DriveCommand ParseBareCommand(std::string_view line);

// Whether a line is for the drive of axis name `axis` on a bus: addressed to it (the text
// before the line's first colon is its name), to every drive ("*:"), or to no one (no colon).
bool AddressedTo(std::string_view line, std::string_view axis);

}  // namespace korax::sim
