// What became of a save besides its yes or no, kept in the disk's SaveReport as the save
// goes: the first step that failed and why, or, for a save that was made, that its directory
// could not be synced. The dialogs show their fixed message; the commands tell the reason.
#pragma once

#include <string>

#include "disk/disk.hpp"

namespace korax {

// A new save begins: nothing is reported.
void BeginSaveReport(Disk& disk);
// A call on the file system about `path` failed: its error (the file system's last, unless
// given) is the reason, unless an earlier step failed first. False, for the step to return.
bool NoteFailedCall(Disk& disk, const std::string& path);
bool NoteFailedCall(Disk& disk, const std::string& path, int error);
// A step failed for a reason of ours (`problem`), unless an earlier one did. False likewise.
bool NoteSaveProblem(Disk& disk, SaveProblem problem, const std::string& path);
// The same on a report of its own (a safe file's, the fleet's).
bool NoteFailedCall(SaveReport& report, int error, const std::string& path);
// The file was renamed into place; its directory could not be synced.
void NoteUnsynced(SaveReport& report, int error, const std::string& directory);

}  // namespace korax
