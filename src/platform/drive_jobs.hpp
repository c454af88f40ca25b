// A fleet run's drives, each read by a korax of its own: started with its command line, asked
// to stop or killed, and waited for together, what each wrote caught.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korax {

// How a job ended, and what it wrote.
struct JobEnd {
  int job = -1;
  bool exited = false;  // by its own exit, `status` its exit status; else killed by signal `status`
  int status = 0;
  std::string output;  // its standard output (the drive's report), within a limit
  std::string errors;  // its standard error, within a limit
};

class DriveJobs {
 public:
  virtual ~DriveJobs() = default;
  // Starts korax with `args` behind the program's name: the job's number, or -1 with the
  // reason in `error`.
  virtual int Start(const std::vector<std::string>& args, std::string* error) = 0;
  // Asks the job to end (SIGTERM): it lets a line on its way to the drive finish first.
  virtual void Stop(int job) = 0;
  // Ends it at once (SIGKILL), with whatever it started.
  virtual void Kill(int job) = 0;
  // Sleeps until a job has ended or the monotonic clock reaches `until_ns`; the jobs that have
  // ended since the last call, each told once. An ending signal of ours ends the run from here
  // (the jobs still running are stopped when the service goes).
  virtual std::vector<JobEnd> Wait(std::int64_t until_ns) = 0;
};

}  // namespace korax
