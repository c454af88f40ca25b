// What became of a save besides its yes or no, kept in the program's SaveReport as the save
// goes: the first step that failed and why, or, for a save that was made, that its directory
// could not be synced. The dialogs show their fixed message; the commands tell the reason.
#pragma once

#include <string>

#include "korax.hpp"

namespace korax {

// A new save begins: nothing is reported.
void BeginSaveReport(Korax& k);
// A call on the file system about `path` failed: its error (the file system's last, unless
// given) is the reason, unless an earlier step failed first. False, for the step to return.
bool NoteFailedCall(Korax& k, const std::string& path);
bool NoteFailedCall(Korax& k, const std::string& path, int error);
// A step failed for a reason of ours (`problem`), unless an earlier one did. False likewise.
bool NoteSaveProblem(Korax& k, SaveProblem problem, const std::string& path);
// The file was renamed into place; its directory could not be synced.
void NoteUnsynced(Korax& k, const std::string& directory);
// The same two on a report of its own, for a file saved outside a session (the fleet's).
bool NoteFailedCall(SaveReport& report, int error, const std::string& path);
void NoteUnsynced(SaveReport& report, int error, const std::string& directory);
// After a save the dialog showed as made: a directory it could not sync is held for the
// standard error at the end of the session.
void HoldUnsyncedWarning(Korax& k);

}  // namespace korax
