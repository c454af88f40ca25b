// What the fleet commands, which run without a terminal (Ctrl-C is SIGINT here and ends the run
// through the signals, as SIGTERM does), use besides the line and the files: the standard
// streams, clocks, sleep, appended files, other programs and drive jobs.
#pragma once

#include "host/drive_processes.hpp"
#include "host/spawned_programs.hpp"
#include "platform/command_io.hpp"

namespace korax {

class StandardCommandIo : public CommandIo {
 public:
  void Out(std::string_view text) override;
  void Err(std::string_view text) override;
  bool ErrIsTerminal() override;
  std::int64_t MonotonicNs() override;
  std::int64_t WallNs() override;
  // Sleeps in a poll of the signals' descriptor, so an ending signal ends the sleep at once.
  void SleepUntil(std::int64_t ns) override;
  std::unique_ptr<AppendedFile> OpenAppend(const std::string& path, std::string* error) override;
  ProgramRunner& Programs() override { return programs_; }
  DriveJobs& Jobs() override { return jobs_; }
  std::string HostName() override;

 private:
  SpawnedPrograms programs_;
  DriveProcesses jobs_;
};

}  // namespace korax
