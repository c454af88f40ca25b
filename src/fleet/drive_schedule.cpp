// The drives' jobs by line, each within its limit.
#include "fleet/drive_schedule.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>

namespace korax {

namespace {

constexpr double kNsPerSecond = 1e9;
// The exit status of a job that could not be started or said nothing that can be read, as
// korax's own for an internal error.
constexpr int kJobBroken = 70;
// A job out of time, as a command whose drive did not answer in time.
constexpr int kJobOutOfTime = 4;
// Progress is told this often while jobs run, so the slowest one's time goes on.
constexpr std::int64_t kProgressEveryNs = 1'000'000'000;
constexpr std::string_view kOurPrefix = "korax: ";

std::int64_t Ns(double seconds) { return static_cast<std::int64_t>(std::ceil(seconds * 1e9)); }

std::string Seconds(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%g s", seconds);
  return text.data();
}

std::string_view WithoutOurPrefix(std::string_view line) {
  if (line.substr(0, kOurPrefix.size()) == kOurPrefix) line.remove_prefix(kOurPrefix.size());
  return line;
}

// The lines of a job's standard error that say something.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

DriveReport Failed(const ScheduledDrive& drive, int status, std::string error) {
  DriveReport report = drive.base;
  report.outcome = DriveOutcome::kFailed;
  report.status = status;
  report.error = std::move(error);
  report.changes.clear();
  report.items.clear();
  return report;
}

struct Running {
  std::size_t drive;
  int job;
  std::int64_t start_ns;
  std::int64_t stop_ns;  // when it is asked to stop, then when it is killed, then given up
  int stage = 0;         // 0 running, 1 asked to stop, 2 killed
};

}  // namespace

std::string ScheduleProgressText(std::string_view command, const ScheduleProgress& progress) {
  std::string text = "fleet " + std::string(command) + ": " + std::to_string(progress.done) +
                     " of " + std::to_string(progress.total) +
                     (progress.total == 1 ? " drive" : " drives") + " done";
  if (progress.slowest.empty()) return text;
  return text + ", " + progress.slowest + " running for " +
         std::to_string(static_cast<long>(progress.slowest_seconds)) + " s";
}

DriveReport ReportOfJob(const ScheduledDrive& drive, const JobEnd& end, bool stopped,
                        const ScheduleLimits& limits, bool* told_whole) {
  std::string why;
  if (told_whole != nullptr) *told_whole = false;
  if (!end.output.empty()) {
    if (std::optional<DriveReport> told = DriveFromText(end.output, &why)) {
      if (told_whole != nullptr) *told_whole = true;
      // The job says what it found; who the drive is, the run knows best.
      DriveReport report = std::move(*told);
      report.name = drive.base.name;
      report.port = drive.base.port;
      report.axis = drive.base.axis;
      report.serial = drive.base.serial;
      return report;
    }
  }
  if (stopped) {
    return Failed(drive, kJobOutOfTime,
                  "did not finish within " + Seconds(limits.drive_seconds) + " (--drive-timeout)");
  }
  if (!end.exited) {
    return Failed(drive, 128 + end.status,
                  "its korax was ended by signal " + std::to_string(end.status) +
                      " before it told what it found");
  }
  const std::vector<std::string_view> lines = Lines(end.errors);
  if (!lines.empty() && end.status != 0) {
    return Failed(drive, end.status, std::string(WithoutOurPrefix(lines.back())));
  }
  if (!why.empty()) return Failed(drive, kJobBroken, "its report could not be read: " + why);
  return Failed(drive, end.status != 0 ? end.status : kJobBroken,
                "its korax ended with exit status " + std::to_string(end.status) +
                    " and told nothing of the drive");
}

ScheduleResult RunDriveJobs(const std::vector<ScheduledDrive>& drives, DriveJobs& jobs,
                            const std::function<std::int64_t()>& now_ns,
                            const ScheduleLimits& limits,
                            const std::function<void(const ScheduleProgress&)>& progress) {
  ScheduleResult result;
  result.drives.resize(drives.size());
  std::map<std::string, std::deque<std::size_t>> waiting;  // by line, in the given order
  std::vector<std::string> lines_in_order;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    auto& queue = waiting[drives[i].line];
    if (queue.empty()) lines_in_order.push_back(drives[i].line);
    queue.push_back(i);
  }
  std::vector<Running> running;
  int done = 0;

  // The next drive of the line, if any: one that cannot be started is failed at once, and the
  // one after it tried.
  const auto start_next = [&](const std::string& line) {
    auto& queue = waiting[line];
    while (!queue.empty()) {
      const std::size_t i = queue.front();
      queue.pop_front();
      std::string why;
      const std::int64_t now = now_ns();
      const int job = jobs.Start(drives[i].args, &why);
      if (job >= 0) {
        running.push_back({i, job, now, now + Ns(limits.drive_seconds)});
        return;
      }
      result.drives[i] = Failed(drives[i], kJobBroken, why);
      ++done;
    }
  };
  const auto tell = [&] {
    if (!progress) return;
    ScheduleProgress now{done, static_cast<int>(drives.size()), {}, 0};
    const auto slowest = std::min_element(
        running.begin(), running.end(),
        [](const Running& a, const Running& b) { return a.start_ns < b.start_ns; });
    if (slowest != running.end()) {
      now.slowest = drives[slowest->drive].base.name;
      now.slowest_seconds = static_cast<double>(now_ns() - slowest->start_ns) / kNsPerSecond;
    }
    progress(now);
  };

  for (const std::string& line : lines_in_order) start_next(line);
  tell();
  while (!running.empty()) {
    std::int64_t wake = running.front().stop_ns;
    for (const Running& r : running) wake = std::min(wake, r.stop_ns);
    if (progress) wake = std::min(wake, now_ns() + kProgressEveryNs);
    const std::vector<JobEnd> ended = jobs.Wait(wake);
    const std::int64_t now = now_ns();
    for (const JobEnd& end : ended) {
      const auto it = std::find_if(running.begin(), running.end(),
                                   [&end](const Running& r) { return r.job == end.job; });
      if (it == running.end()) continue;  // given up on before
      const Running finished = *it;
      running.erase(it);
      const ScheduledDrive& drive = drives[finished.drive];
      bool told_whole = false;
      DriveReport report = ReportOfJob(drive, end, finished.stage > 0, limits, &told_whole);
      report.seconds = static_cast<double>(now - finished.start_ns) / kNsPerSecond;
      // A job that told its report whole wrote nothing else but warnings.
      if (told_whole) {
        for (const std::string_view line : Lines(end.errors)) {
          result.notes.push_back(drive.base.name + ": " + std::string(WithoutOurPrefix(line)));
        }
      }
      result.drives[finished.drive] = std::move(report);
      ++done;
      start_next(drive.line);
    }
    // Out of time: asked to stop, killed a grace later, given up on a grace after that.
    std::vector<std::string> freed;
    for (auto it = running.begin(); it != running.end();) {
      if (now < it->stop_ns) {
        ++it;
        continue;
      }
      if (it->stage == 0) {
        jobs.Stop(it->job);
        it->stop_ns = now + Ns(limits.stop_grace_seconds);
      } else if (it->stage == 1) {
        jobs.Kill(it->job);
        it->stop_ns = now + Ns(limits.kill_grace_seconds);
      } else {
        const ScheduledDrive& drive = drives[it->drive];
        result.drives[it->drive] =
            Failed(drive, kJobOutOfTime,
                   "did not finish within " + Seconds(limits.drive_seconds) +
                       " (--drive-timeout), and its korax did not end when killed");
        result.drives[it->drive].seconds = static_cast<double>(now - it->start_ns) / kNsPerSecond;
        ++done;
        freed.push_back(drive.line);
        it = running.erase(it);
        continue;
      }
      ++it->stage;
      ++it;
    }
    for (const std::string& line : freed) start_next(line);
    tell();
  }
  return result;
}

}  // namespace korax
