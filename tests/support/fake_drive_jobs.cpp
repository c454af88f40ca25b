// Drive jobs in virtual time.
#include "support/fake_drive_jobs.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace korax::testing {

namespace {

std::int64_t Ns(double seconds) { return static_cast<std::int64_t>(seconds * 1e9 + 0.5); }

}  // namespace

std::string FakeDriveJobs::DriveOf(const std::vector<std::string>& args) {
  const auto dashes = std::find(args.begin(), args.end(), "--");
  return args.end() - dashes > 5 ? *(dashes + 5) : std::string("?");
}

void FakeDriveJobs::Note(const std::string& what, const std::string& drive) {
  std::array<char, 32> at{};
  std::snprintf(at.data(), at.size(), "%.3f ", static_cast<double>(time_.now_ns()) / 1e9);
  log.push_back(at.data() + what + " " + drive);
}

int FakeDriveJobs::Start(const std::vector<std::string>& args, std::string* error) {
  started.push_back(args);
  const Script s = script ? script(args) : Script{};
  const std::string drive = DriveOf(args);
  if (s.fails_to_start) {
    Note("cannot start", drive);
    *error = "cannot start korax: Resource temporarily unavailable";
    return -1;
  }
  Note("start", drive);
  Job job{next_++, drive, time_.now_ns() + Ns(s.seconds), s.end, s};
  job.end.job = job.id;
  jobs_.push_back(job);
  return job.id;
}

void FakeDriveJobs::Stop(int id) {
  for (Job& job : jobs_) {
    if (job.id != id) continue;
    Note("stop", job.drive);
    if (job.script.ignores_stop) return;
    const std::int64_t at = time_.now_ns() + Ns(job.script.stop_seconds);
    if (at < job.end_ns || job.end_ns < 0) {
      job.end_ns = at;
      job.end = JobEnd{job.id, true, 143, {}, "korax: stopped by SIGTERM\n"};
    }
  }
}

void FakeDriveJobs::Kill(int id) {
  for (Job& job : jobs_) {
    if (job.id != id) continue;
    Note("kill", job.drive);
    if (job.script.ignores_kill) {
      job.end_ns = -1;
      return;
    }
    job.end_ns = time_.now_ns();
    job.end = JobEnd{job.id, false, 9, {}, {}};
  }
}

std::vector<JobEnd> FakeDriveJobs::Wait(std::int64_t until_ns) {
  std::int64_t next = until_ns;
  for (const Job& job : jobs_) {
    if (job.end_ns >= 0) next = std::min(next, job.end_ns);
  }
  time_.AdvanceTo(next);
  std::vector<JobEnd> ended;
  std::erase_if(jobs_, [&](const Job& job) {
    if (job.end_ns < 0 || job.end_ns > time_.now_ns()) return false;
    Note("end", job.drive + " " + std::to_string(job.end.status));
    ended.push_back(job.end);
    return true;
  });
  return ended;
}

}  // namespace korax::testing
