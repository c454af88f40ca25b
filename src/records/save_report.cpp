// Keeping what became of a save.
#include "records/save_report.hpp"

namespace korax {

void BeginSaveReport(Disk& disk) { disk.save_report = SaveReport{}; }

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

bool NoteSaveProblem(Disk& disk, SaveProblem problem, const std::string& path) {
  return Note(disk.save_report, problem, 0, path);
}

bool NoteFailedCall(Disk& disk, const std::string& path) {
  return NoteFailedCall(disk.save_report, disk.files.LastError(), path);
}

bool NoteFailedCall(Disk& disk, const std::string& path, int error) {
  return NoteFailedCall(disk.save_report, error, path);
}

bool NoteFailedCall(SaveReport& report, int error, const std::string& path) {
  return Note(report, SaveProblem::kFailedCall, error, path);
}

void NoteUnsynced(SaveReport& report, int error, const std::string& directory) {
  if (report.unsynced) return;
  report.unsynced = true;
  report.unsynced_error = error;
  report.unsynced_directory = directory;
}

}  // namespace korax
