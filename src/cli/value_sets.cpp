// The parameter set and the data table as the commands see them.
#include "cli/value_sets.hpp"

#include "datatable/data_table_exchange.hpp"
#include "datatable/data_table_file.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_set.hpp"
#include "params/parameter_tool.hpp"

namespace korax {

namespace {

// The last two decimal digits, with a leading zero: 5 gives "05" and 63 gives "63". From 100 on
// the higher digits would be lost, which neither set reaches.
std::string TwoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

void WriteParameters(Korax& k, DosTextWriter& out) { WriteParameterBody(k, out); }

// The values are given by position, so their order must follow the fields of ValueSet. With one
// line per value that line is also the last, so its text is just the prefix, "#05=" for parameter
// 5, and the line number is ignored.
const ValueSet kParameters{
    "",
    "parameter",
    "parameters",
    "PRM",
    static_cast<int>(kParameterCount),
    {"", "", "PRM", &WriteParameters},
    &ReadParameterSet,
    &SendParameterSet,
    [](Korax& k, int n) -> ValueText& { return k.ParameterTable[static_cast<std::size_t>(n)]; },
    [](Korax& k, int n) -> bool& { return k.cut.parameters[static_cast<std::size_t>(n)]; },
    1,
    [](int n, int) { return "#" + TwoDigits(n) + "="; },
    [](int n) { return "#" + TwoDigits(n); },
    true,
    &ParameterName,
};

const ValueSet kTable{
    "table ",
    "entry",
    "entries",
    "DTL",
    static_cast<int>(kDataTableEntries),
    {"", "", "DTL", &WriteDataTableBody},
    &ReadDataTable,
    &SendDataTable,
    [](Korax& k, int n) -> ValueText& { return k.DataTable[static_cast<std::size_t>(n)]; },
    [](Korax& k, int n) -> bool& { return k.cut.data[static_cast<std::size_t>(n)]; },
    2,
    [](int n, int line) { return line == 0 ? "#DTPT=" + TwoDigits(n) : std::string("*DTPT="); },
    [](int n) { return "#DTPT=" + TwoDigits(n); },
    false,
    [](int) { return std::string_view(); },
};

}  // namespace

const ValueSet& ParameterValues() { return kParameters; }
const ValueSet& TableValues() { return kTable; }

}  // namespace korax
