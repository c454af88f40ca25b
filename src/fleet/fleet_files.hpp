// The files of a fleet's records directory: each drive's record files named after it, the
// backups a replace keeps, named so that a drive's .prm and .dtl keep one each, and the
// directory made when it is missing.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.hpp"

namespace korax {

// "press3-spindle.prm", "press3-spindle.dtl": `letters` is "PRM" or "DTL".
std::string FleetRecordName(std::string_view drive, std::string_view letters);
// "press3-spindle.prm.bak": the record file's whole name and ".bak". The dialogs' rule (the
// name up to its first '.', then ".bak") would give a drive's two files one backup, and drives
// whose names differ only behind a '.' one between them.
std::string FleetBackupName(std::string_view record_file);

// Makes the records directory, and the directories above it that are missing: empty when it
// is there now, else why not.
std::string MakeRecordsDirectory(FileSystem& files, const std::string& path);

}  // namespace korax
