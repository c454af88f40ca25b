// Keeping what became of a save.
#include "records/save_report.hpp"

#include "records/dos_name.hpp"

namespace korax {

void BeginSaveReport(Korax& k) { k.save_report = SaveReport{}; }

namespace {

bool Note(SaveReport& report, SaveProblem problem, int error, const std::string& path) {
  if (report.problem == SaveProblem::kNone) {  // the first step that failed is the reason
    report.problem = problem;
    report.error = error;
    report.path = path;
  }
  return false;
}

}  // namespace

bool NoteSaveProblem(Korax& k, SaveProblem problem, const std::string& path) {
  return Note(k.save_report, problem, 0, path);
}

bool NoteFailedCall(Korax& k, const std::string& path) {
  return NoteFailedCall(k.save_report, k.files.LastError(), path);
}

bool NoteFailedCall(Korax& k, const std::string& path, int error) {
  return NoteFailedCall(k.save_report, error, path);
}

bool NoteFailedCall(SaveReport& report, int error, const std::string& path) {
  return Note(report, SaveProblem::kFailedCall, error, path);
}

void NoteUnsynced(Korax& k, const std::string& directory) {
  NoteUnsynced(k.save_report, k.files.LastError(), directory);
}

void NoteUnsynced(SaveReport& report, int error, const std::string& directory) {
  if (report.unsynced) return;
  report.unsynced = true;
  report.unsynced_error = error;
  report.unsynced_directory = directory;
}

void HoldUnsyncedWarning(Korax& k) {
  const SaveReport& report = k.save_report;
  if (!report.unsynced) return;
  k.messages.save_warning = "korax: a record was saved, but the directory " +
                            AbsolutePath(report.unsynced_directory) +
                            " could not be synced: a crash of the system may still lose it";
}

}  // namespace korax
