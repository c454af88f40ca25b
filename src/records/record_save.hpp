// Saving a value table as a serial-numbered record of a record file: the append of a new record
// and the replace of an existing one, both done safely: the file on disk is whole before and
// after, whatever fails; a save in another session at the same time waits for this one; and a
// save is reported only once the next lookup finds what it wrote. Nothing is shown.
#pragma once

#include <string>

#include "disk/disk.hpp"
#include "records/dos_text_file.hpp"
#include "records/save_target.hpp"
#include "records/serial_record.hpp"
#include "values/value_table.hpp"

namespace korax {

// What a replace did. Only a record whose whole header line is the key is replaced; where the
// lookup matched a longer header (its first 17 characters are the key's serial number), or the
// record is gone since the question, the new record is appended and every other record stays.
enum class ReplaceOutcome { kReplaced, kAppended, kFailed };

// The two ways of writing a record of the table, on the record file and the backup as Linux
// paths; a wait for a lock another program keeps is told to `notice`. Failed (what failed in
// the disk's save report) with the file, and for a replace its backup, as they were.
enum class AppendOutcome { kAppended, kFound, kFailed };
// Looks the key up under the lock and, when the file does not hold it, appends the record
// before the lock is let go, as the dialog does before it asks about a replace.
AppendOutcome AppendUnlessFound(Disk& disk, const std::string& path, const SerialKey& key,
                                const ValueTable& table, const LockNotice& notice = {});
ReplaceOutcome ReplaceRecordAt(Disk& disk, const std::string& path, const std::string& backup_at,
                               const SerialKey& key, const ValueTable& table,
                               const LockNotice& notice = {});

// The record's body lines, each ended by a line feed: for each value the lines a record holds it
// in ("#05=value"; "#DTPT=05" and "*DTPT=value").
void WriteRecordBody(const ValueTable& table, DosTextWriter& out);

}  // namespace korax
