// Keeping what became of a save.
#include "records/save_report.hpp"

#include "records/dos_name.hpp"

namespace korax {

void BeginSaveReport(Korax& k) { k.save_report = SaveReport{}; }

namespace {

bool Note(Korax& k, SaveProblem problem, int error, const std::string& path) {
  SaveReport& report = k.save_report;
  if (report.problem == SaveProblem::kNone) {  // the first step that failed is the reason
    report.problem = problem;
    report.error = error;
    report.path = path;
  }
  return false;
}

}  // namespace

bool NoteSaveProblem(Korax& k, SaveProblem problem, const std::string& path) {
  return Note(k, problem, 0, path);
}

bool NoteFailedCall(Korax& k, const std::string& path) {
  return Note(k, SaveProblem::kFailedCall, k.os.files.LastError(), path);
}

bool NoteFailedCall(Korax& k, const std::string& path, int error) {
  return Note(k, SaveProblem::kFailedCall, error, path);
}

void NoteUnsynced(Korax& k, const std::string& directory) {
  SaveReport& report = k.save_report;
  if (report.unsynced) return;
  report.unsynced = true;
  report.unsynced_error = k.os.files.LastError();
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
