// A fleet run's drives, each read by a job of its own: the drives of different lines at the
// same time, those of one line in turn, each within its own time limit (asked to stop at it,
// killed a grace later), a job that fails or dies that drive's failure and no other's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/drive_report.hpp"
#include "platform/drive_jobs.hpp"

namespace korax {

struct ScheduledDrive {
  std::string line;               // the line it is on: the drives of one line run in turn
  std::vector<std::string> args;  // its job's command line
  DriveReport base;               // its name, port, axis and serial: the report's, whatever
                                  // the job says
};

struct ScheduleLimits {
  double drive_seconds = 60;  // --drive-timeout: from a job's start to its stop
  // From the stop to the kill: a line on its way to the drive finishes first (40 bytes take a
  // third of a second at 1200 bps).
  double stop_grace_seconds = 2;
  // From the kill to giving the job up: a process stuck in a driver that does not let go.
  double kill_grace_seconds = 5;
};

// How far the run is, for the progress line.
struct ScheduleProgress {
  int done = 0;
  int total = 0;
  std::string slowest;  // the drive running for the longest time; empty when none runs
  double slowest_seconds = 0;
};

// "fleet backup: 3 of 16 drives done, press3-spindle running for 12 s".
std::string ScheduleProgressText(std::string_view command, const ScheduleProgress& progress);

struct ScheduleResult {
  std::vector<DriveReport> drives;  // in the order they were given
  // What the jobs said besides their reports (a warning), each "NAME: ..." on a line.
  std::vector<std::string> notes;
};

// Runs every drive's job to its end. `now_ns` is the monotonic clock the jobs' waits keep;
// `progress` is told after every change and at least once a second while jobs run.
ScheduleResult RunDriveJobs(const std::vector<ScheduledDrive>& drives, DriveJobs& jobs,
                            const std::function<std::int64_t()>& now_ns,
                            const ScheduleLimits& limits,
                            const std::function<void(const ScheduleProgress&)>& progress);

// The report of a job that ended: its own when it wrote one whole (`told_whole`), else a
// failure told by how it ended. `stopped` says whether the run stopped it at its limit.
DriveReport ReportOfJob(const ScheduledDrive& drive, const JobEnd& end, bool stopped,
                        const ScheduleLimits& limits, bool* told_whole = nullptr);

}  // namespace korax
