// The drive's stream commands.
#include "link/stream_command.hpp"

#include <algorithm>
#include <cctype>

namespace korax {

bool StreamEndsAtNextLine(std::string_view command) {
  constexpr std::string_view kMonitor = "MON";
  return std::equal(
      command.begin(), command.end(), kMonitor.begin(), kMonitor.end(),
      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

}  // namespace korax
