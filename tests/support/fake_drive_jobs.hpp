// A fleet run's drive jobs in virtual time: each job started runs for as long as its script
// says and ends as it says; asked to stop or killed, it ends as a korax would. Every start,
// stop, kill and end is kept in a log with its time, for the tests to compare.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/drive_jobs.hpp"
#include "support/fake_platform.hpp"

namespace korax::testing {

class FakeDriveJobs : public DriveJobs {
 public:
  struct Script {
    double seconds = 0;               // how long it runs
    JobEnd end{-1, true, 0, {}, {}};  // how it ends then
    double stop_seconds = 0.1;        // from a stop to its end (status 143, nothing on its output)
    bool ignores_stop = false;        // ends only when killed
    bool ignores_kill = false;        // never ends
    bool fails_to_start = false;
  };

  explicit FakeDriveJobs(VirtualTime& time) : time_(time) {}

  int Start(const std::vector<std::string>& args, std::string* error) override;
  void Stop(int job) override;
  void Kill(int job) override;
  std::vector<JobEnd> Wait(std::int64_t until_ns) override;

  // The drive a job's arguments name (behind "-- fleet drive COMMAND RECORDS").
  static std::string DriveOf(const std::vector<std::string>& args);

  // What the job started with these arguments does; unless told, it ends at once with
  // status 0 and no output.
  std::function<Script(const std::vector<std::string>& args)> script;
  // The arguments of every job started, in order.
  std::vector<std::vector<std::string>> started;
  // "0.000 start press3", "20.000 stop press3", "20.100 end press3 143".
  std::vector<std::string> log;

 private:
  struct Job {
    int id;
    std::string drive;
    std::int64_t end_ns;  // -1: never
    JobEnd end;
    Script script;
  };
  void Note(const std::string& what, const std::string& drive);

  VirtualTime& time_;
  std::vector<Job> jobs_;
  int next_ = 0;
};

}  // namespace korax::testing
