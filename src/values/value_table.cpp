// The two kinds of value table: the parameter set with its names, and the data table.
#include "values/value_table.hpp"

namespace korax {

namespace {

constexpr std::array<std::string_view, 35> kParameterNames = {
    "resolution",
    "",
    "pole no.",
    "rated current",
    "current limit",
    "",
    "",
    "Max. speed",
    "sensing mode",
    "input mode",
    "",
    "I/O type",
    "initial mode",
    "electric gear(d)",
    "electric gear(n)",
    "electric volum",
    "electric trimmer",
    "position T. const",
    "velocity T. const",
    "accel. Gain",
    "Gain low",
    "KORAX mode",
    "default speed",
    "Jog speed",
    "creep speed",
    "accel. time",
    "jerk time",
    "over travel",
    "In-Position Band",
    "Home position",
    "",
    "thermal T. const",
    "PLL speed",
    "axis name",
    "maintenance code",  // 35 to 63 have none
};

constexpr ValueKind kParameters{
    "parameter",
    "parameters",
    "PRM",
    static_cast<int>(kParameterCount),
    Work::kReadingParameters,
    Work::kSendingParameters,
    "#",
    false,
    "",
    kParameterNames,
};

constexpr ValueKind kTable{
    "entry",
    "entries",
    "DTL",
    static_cast<int>(kDataTableEntries),
    Work::kReadingTable,
    Work::kSendingTable,
    "#DTPT=",
    true,
    "*DTPT",
    {},
};

}  // namespace

const ValueKind& ParameterValues() { return kParameters; }
const ValueKind& TableValues() { return kTable; }

std::string ValueNumber(const ValueKind& kind, int n) {
  std::string text(kind.number);
  text += static_cast<char>('0' + n / 10 % 10);
  text += static_cast<char>('0' + n % 10);
  return text;
}

std::string ValueHead(const ValueKind& kind, int n) {
  return kind.selects ? std::string(kind.value) : ValueNumber(kind, n);
}

int LinesPerValue(const ValueKind& kind) { return kind.selects ? 2 : 1; }

std::string_view ValueName(const ValueKind& kind, int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= kind.names.size()) return {};
  return kind.names[static_cast<std::size_t>(n)];
}

}  // namespace korax
