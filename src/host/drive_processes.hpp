// A fleet run's drive jobs on Linux: each a korax of its own (this very program, run again), in
// a session of its own so it is stopped whole, its report and its errors read through pipes
// while it runs; woken by the pipes, by each job's end (a pidfd) and by our ending signals.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/drive_jobs.hpp"

namespace korax {

// How long the jobs still running when the run ends get to finish the line they send.
inline constexpr std::int64_t kJobsEndGraceNs = 2'000'000'000;

// This program's own file, also when it has been replaced on the disk since we started (a
// package upgrade during the night's run): the jobs speak our report's language.
inline constexpr const char* kThisProgram = "/proc/self/exe";

class DriveProcesses : public DriveJobs {
 public:
  // Each job runs `program` (with "korax" as its argv[0]); `end_grace_ns` is what the jobs
  // still running get when the run ends.
  explicit DriveProcesses(std::string program = kThisProgram,
                          std::int64_t end_grace_ns = kJobsEndGraceNs);
  // Every job still running is asked to end, then killed, and reaped within a bounded time.
  ~DriveProcesses() override;
  DriveProcesses(const DriveProcesses&) = delete;
  DriveProcesses& operator=(const DriveProcesses&) = delete;

  int Start(const std::vector<std::string>& args, std::string* error) override;
  void Stop(int job) override;
  void Kill(int job) override;
  std::vector<JobEnd> Wait(std::int64_t until_ns) override;

 private:
  struct Job;
  // The jobs whose process has ended and whose pipes are closed, reaped and taken out of the
  // list.
  std::vector<JobEnd> Reaped();
  Job* Find(int job);

  std::string program_;
  std::int64_t end_grace_ns_;
  std::vector<std::unique_ptr<Job>> jobs_;
  int next_ = 0;
};

}  // namespace korax
