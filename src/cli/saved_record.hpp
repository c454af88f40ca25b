// A record of a record file read for a command: its values by the numbers its lines give, and
// whether its lines are all as a save writes them, in order, each number once, which a restore
// and a diff insist on.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "cli/command_files.hpp"
#include "params/parameter_lines.hpp"
#include "values/value_table.hpp"

namespace korax {

struct SavedRecord {
  // Each value's characters (39 at most are kept, as F4 keeps them) and a CR behind them, by
  // the number its line gives.
  std::array<ParameterLine, kParameterCount> values{};
  std::array<int, kParameterCount> lengths{};
  // Why the record is not as a save writes it, one line naming the first thing found: a line
  // of another shape, a number it holds twice, a number it has no line for, numbers out of
  // order ("it holds parameter #06 (name) twice, on lines 7 and 8"); empty when it is whole.
  std::string not_whole;

  bool Whole() const { return not_whole.empty(); }
};

// Finds the serial number's record as the dialogs find it and reads it. Fails the command when
// the file cannot be read (a file error) or holds no such record.
SavedRecord ReadSavedRecord(Disk& disk, const CommandFile& file, const SerialKey& key,
                            const ValueKind& kind);

// Fails the command (a file error) unless the record is whole: "`doing` S7 in FILE: ..." with
// the reason.
void FailUnlessWhole(const SavedRecord& record, std::string_view doing, const CommandFile& file,
                     const SerialKey& key);

}  // namespace korax
