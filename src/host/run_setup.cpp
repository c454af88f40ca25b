// The simulated drive and the line log around a run.
#include "host/run_setup.hpp"

#include <cstdio>

#include "text/outside_text.hpp"

namespace korax {

bool StartSimulatedDrive(const sim::SimOptions& sim, std::unique_ptr<SimulatedDriveProcess>& drive,
                         std::array<std::string, kSerialPorts>& devices) {
  std::string error;
  drive = SpawnSimulatedDrive(sim, &error);
  if (!drive) {
    std::fprintf(stderr, "korax: cannot start the simulated drive: %s\n",
                 TerminalSafe(error).c_str());
    return false;
  }
  devices[0] = drive->device();
  return true;
}

bool OpenSessionLog(const std::string& path, SessionLog& log) {
  if (path.empty()) return true;
  std::string error;
  log.file = LogFile::Open(path, &error);
  if (!log.file) {
    std::fprintf(stderr, "korax: cannot open the log file %s\n", TerminalSafe(error).c_str());
    return false;
  }
  log.log.emplace(*log.file);
  return true;
}

void NoteSessionStart(SessionLog& log, std::string_view version,
                      const std::array<std::string, kSerialPorts>& devices) {
  if (!log.log) return;
  std::string header(version.substr(0, version.find('\n')));  // the line without its line feed
  header += " session: COM1 " + devices[0] + ", COM2 " + devices[1];
  log.log->Note(header, LogTimeNow());
}

void FinishSessionLog(SessionLog& log, const std::string& path) {
  if (!log.log) return;
  log.log->Finish();
  if (log.log->problem() != nullptr) {
    std::fprintf(stderr, "korax: the log file %s stopped early: %s\n", TerminalSafe(path).c_str(),
                 log.log->problem());
  }
}

}  // namespace korax
