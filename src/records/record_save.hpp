// Saving a table as a serial-numbered record of a record file: the dialog on row 24, the
// append of a new record and the replace of an existing one, both done safely: the file on disk
// is whole before and after, whatever fails; a save in another session at the same time waits
// for this one; and a save is reported only once the next lookup finds what it wrote.
#pragma once

#include <span>
#include <string_view>

#include "korax.hpp"
#include "records/dos_text_file.hpp"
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

// What a replace did. Only a record whose whole header line is the key is replaced; where the
// lookup matched a longer header (its first 17 characters are the key's serial number), or the
// record is gone since the question, the new record is appended and every other record stays.
enum class ReplaceOutcome { kReplaced, kAppended, kFailed };

// A replace of the record in the file of that name, as the dialog makes it; ends with "Last
// file saved to " on row 24, a replace that appended with a note in front of it.
ReplaceOutcome ReplaceRecord(Korax& k, std::string_view name, const SerialKey& key,
                             const ValueTable& table);

// The two ways of writing a record of the table, on the record file and the backup as Linux
// paths; nothing is shown. False (kFailed) after a failure, with the file (and for a replace
// its backup) as it was.
enum class AppendOutcome { kAppended, kFound, kFailed };
// Looks the key up under the lock and, when the file does not hold it, appends the record
// before the lock is let go, as the dialog does before it asks about a replace.
AppendOutcome AppendUnlessFound(Korax& k, const std::string& path, const SerialKey& key,
                                const ValueTable& table);
ReplaceOutcome ReplaceRecordAt(Korax& k, const std::string& path, const std::string& backup_at,
                               const SerialKey& key, const ValueTable& table);

// The record's body lines, each ended by a line feed: for each value the lines a record holds it
// in ("#05=value"; "#DTPT=05" and "*DTPT=value").
void WriteRecordBody(const ValueTable& table, DosTextWriter& out);

}  // namespace korax
