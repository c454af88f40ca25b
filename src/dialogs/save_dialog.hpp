// The save dialog of the record files on row 24: the file's name and the serial number asked,
// the record appended, or replaced once the user says so, and the report behind it.
#pragma once

#include <string_view>

#include "korax.hpp"
#include "records/record_save.hpp"
#include "records/serial_record.hpp"
#include "values/value_table.hpp"

namespace korax {

inline constexpr std::string_view kCannotWrite = "Cannot write the file!";

// What the save dialog of a parameter file and of a data-table file says.
struct RecordKind {
  std::string_view prompt;        // "Input filename (.PRM) (default is 'a:veldar.prm'):"
  std::string_view default_name;  // "A:VELDAR.PRM"
};

// The whole save of the table as a record of a file of its kind's extension, started with
// SavedCursor recorded; ends with the cursor at SavedCursor. Prompts and messages are written
// in the current colours (the editor's); what the saved record holds that the user should know
// (values saved cut, a read out of step) is said in front of the report.
void SaveRecord(Korax& k, const RecordKind& kind, const ValueTable& table);

// A replace of the record in the file of that DOS name, as the dialog makes it; ends with "Last
// file saved to " on row 24, a replace that appended with a note in front of it.
ReplaceOutcome ReplaceRecord(Korax& k, std::string_view name, const SerialKey& key,
                             const ValueTable& table);

}  // namespace korax
