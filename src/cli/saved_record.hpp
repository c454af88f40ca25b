// A record of a record file read for a command: its values, and whether its lines are all as a
// save writes them, which a restore insists on before anything goes to the drive.
#pragma once

#include <array>
#include <string>

#include "cli/command_files.hpp"
#include "cli/value_sets.hpp"
#include "korax.hpp"
#include "params/parameter_file.hpp"

namespace korax {

struct SavedRecord {
  // Each value's characters (39 at most are kept, as F4 keeps them) and a CR behind them.
  std::array<ParameterLine, kParameterCount> values{};
  std::array<int, kParameterCount> lengths{};
  int values_read = 0;  // the values the record has lines for, from the first on
  // The first line of the record (the header is line 1) that is not as a save writes it, its
  // text, and 0 when there is none.
  int odd_line = 0;
  std::string odd_text;

  // Whether the record holds every value, each line as a save writes it.
  bool Whole(const ValueSet& set) const { return odd_line == 0 && values_read == set.count; }
};

// Finds the serial number's record as the dialogs find it and reads it. Values missing behind
// the record's end read as empty, as F4 reads them. Fails the command when the file cannot be
// read (a file error) or holds no such record.
SavedRecord ReadSavedRecord(Korax& k, const CommandFile& file, const SerialKey& key,
                            const ValueSet& set);

}  // namespace korax
