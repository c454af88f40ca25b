// Parsing of the drive's command lines.
#include "sim/drive_command.hpp"

#include "sim/drive_values.hpp"

namespace korax::sim {
namespace {

// Turns one received line into a kind, a number and a value, without touching a drive.
// ParseCommand settles the bit-rate commands, strips the axis prefix and passes the rest to
// ParseBareCommand, which tries the fixed words and the longer shapes before the general parameter
// form. The value is a view into the caller's text, so that text must outlive the returned
// command.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsIgnoringCase(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && EqualsIgnoringCase(text.substr(0, head.size()), head);
}

// Two decimal digits at the start of `text`, or -1.
int TwoDigits(std::string_view text) {
  if (text.size() < 2 || !IsDigit(text[0]) || !IsDigit(text[1])) return -1;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

DriveCommand Refused() { return {CommandKind::kRefused, 0, {}}; }

DriveCommand Write(CommandKind kind, int number, std::string_view value) {
  // A value of 11 characters passes and one of 12 is refused whole, never cut. An empty value is a
  // valid write.
  if (value.size() > kMaxValueLength) return Refused();
  return {kind, number, value};
}

int BitRateOfLetter(char c) {
  switch (Lower(c)) {
    case 'h':
      return 9600;
    case 'm':
      return 4800;
    case 'l':
      return 1200;
    default:
      return 0;
  }
}

}  // namespace

DriveCommand ParseCommand(std::string_view line) {
  // Tested before the prefix goes: 2:BH fails here, is cut to BH, and ends as kUnknown.
  if (line.size() == 2 && Lower(line[0]) == 'b' && BitRateOfLetter(line[1]) != 0) {
    return {CommandKind::kBitRate, BitRateOfLetter(line[1]), {}};
  }
  if (const auto colon = line.rfind(':'); colon != std::string_view::npos) {
    line.remove_prefix(colon + 1);
  }
  return ParseBareCommand(line);
}

bool AddressedTo(std::string_view line, std::string_view axis) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view address = line.substr(0, colon);
  return address == "*" || address == axis;
}

DriveCommand ParseBareCommand(std::string_view line) {
  if (line.empty()) return {CommandKind::kEmpty, 0, {}};
  if (EqualsIgnoringCase(line, "MON")) return {CommandKind::kMonitor, 0, {}};
  // Must come before the parameter form, since queries such as #kenc also begin with # and would
  // end there as kUnknown.
  if (const int status = StatusIndex(line); status >= 0) {
    return {CommandKind::kStatus, status, {}};
  }
  if (StartsIgnoringCase(line, "#DTPT=")) {
    const std::string_view rest = line.substr(6);
    const int n = TwoDigits(rest);
    if (n < 0 || rest.size() != 2) return {CommandKind::kUnknown, 0, {}};
    if (n >= kDriveTableEntries) return Refused();
    return {CommandKind::kSelectEntry, n, {}};
  }
  if (EqualsIgnoringCase(line, "*DTPT")) return {CommandKind::kReadEntry, 0, {}};
  if (StartsIgnoringCase(line, "*DTPT=")) {
    return Write(CommandKind::kWriteEntry, 0, line.substr(6));
  }
  if (line[0] == '#') {
    const std::string_view rest = line.substr(1);
    const int n = TwoDigits(rest);
    // The size test guards rest[2]. #05 reads and #05=12 writes parameter 5, #64 is refused as out
    // of range, and #055 is unknown.
    if (n < 0 || (rest.size() > 2 && rest[2] != '=')) return {CommandKind::kUnknown, 0, {}};
    if (n >= kDriveParameters) return Refused();
    if (rest.size() == 2) return {CommandKind::kReadParameter, n, {}};
    return Write(CommandKind::kWriteParameter, n, rest.substr(3));
  }
  return {CommandKind::kUnknown, 0, {}};
}

}  // namespace korax::sim
