// Which lines are bit-rate commands, and the rate of each.
#include "link/bit_rate_command.hpp"

#include <array>

#include "text/ascii.hpp"

namespace korax {

namespace {

struct BitRateCommand {
  char letter;  // upper case; the lower case works alike
  LineSettings settings;
};

constexpr std::array<BitRateCommand, 3> kBitRateCommands{{
    {'H', k9600Bps},
    {'M', k4800Bps},
    {'L', k1200Bps},
}};

}  // namespace

std::optional<LineSettings> BitRateCommandSettings(const LineBuffer& line, int last) {
  if (last != 2 || (line[0] != 'B' && line[0] != 'b') || line[2] != kCr) return std::nullopt;
  for (const BitRateCommand& command : kBitRateCommands) {
    const auto upper = static_cast<std::uint8_t>(command.letter);
    if (line[1] == upper || line[1] == upper + ('a' - 'A')) return command.settings;
  }
  return std::nullopt;
}

}  // namespace korax
