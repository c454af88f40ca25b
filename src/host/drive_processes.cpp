// The drive jobs as child processes of ours.
#include "host/drive_processes.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/child_pipe.hpp"
#include "host/child_process.hpp"
#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"
#include "host/spawned_programs.hpp"

namespace korax {

namespace {

// This program's own file, also when it has been replaced on the disk since we started (a
// package upgrade during the night's run): the jobs speak our report's language.
constexpr const char* kThisProgram = "/proc/self/exe";
// Once both pipes are closed, how often to look whether the job has ended.
constexpr std::int64_t kReapLookNs = 5'000'000;
// How long the killed ones get to be reaped before they are left to init.
constexpr std::int64_t kReapLimitNs = 1'000'000'000;

}  // namespace

struct DriveProcesses::Job {
  int id = -1;
  pid_t pid = -1;
  ChildPipe out;
  ChildPipe err;
  std::string output, errors;
  bool closed() const { return out.read_end() < 0 && err.read_end() < 0; }
};

DriveProcesses::DriveProcesses() = default;

DriveProcesses::~DriveProcesses() {
  for (const auto& job : jobs_) kill(-job->pid, SIGTERM);
  const std::int64_t start = MonotonicNowNs();
  bool killed = false;
  while (!jobs_.empty()) {
    std::erase_if(jobs_, [](const std::unique_ptr<Job>& job) {
      int status = 0;
      const pid_t r = waitpid(job->pid, &status, WNOHANG);
      return r == job->pid || (r < 0 && errno != EINTR);
    });
    const std::int64_t waited = MonotonicNowNs() - start;
    if (!killed && waited >= kJobsEndGraceNs) {
      for (const auto& job : jobs_) kill(-job->pid, SIGKILL);
      killed = true;
    }
    if (waited >= kJobsEndGraceNs + kReapLimitNs) break;  // stuck in the kernel: init reaps them
    SleepUntilNs(MonotonicNowNs() + kReapLookNs);
  }
}

int DriveProcesses::Start(const std::vector<std::string>& args, std::string* error) {
  auto job = std::make_unique<Job>();
  if (!job->out.ok() || !job->err.ok()) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return -1;
  }
  ChildStart start;
  start.program = kThisProgram;
  start.argv.emplace_back("korax");
  start.argv.insert(start.argv.end(), args.begin(), args.end());
  start.output = job->out.write_end();
  start.errors = job->err.write_end();
  start.ended_by_our_crash = false;
  if (const int failed = StartChild(start, job->pid); failed != 0) {
    *error = std::string("cannot start korax: ") + std::strerror(failed);
    return -1;
  }
  job->out.CloseWrite();
  job->err.CloseWrite();
  job->id = next_++;
  jobs_.push_back(std::move(job));
  return jobs_.back()->id;
}

DriveProcesses::Job* DriveProcesses::Find(int job) {
  for (const auto& running : jobs_) {
    if (running->id == job) return running.get();
  }
  return nullptr;
}

void DriveProcesses::Stop(int job) {
  if (Job* running = Find(job)) kill(-running->pid, SIGTERM);
}

void DriveProcesses::Kill(int job) {
  if (Job* running = Find(job)) kill(-running->pid, SIGKILL);
}

std::vector<JobEnd> DriveProcesses::Reaped() {
  std::vector<JobEnd> ended;
  std::erase_if(jobs_, [&ended](const std::unique_ptr<Job>& job) {
    if (!job->closed()) return false;
    int status = 0;
    pid_t r;
    do {
      r = waitpid(job->pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    JobEnd end{job->id, false, 0, std::move(job->output), std::move(job->errors)};
    if (r > 0 && WIFEXITED(status)) {
      end.exited = true;
      end.status = WEXITSTATUS(status);
    } else if (r > 0 && WIFSIGNALED(status)) {
      end.status = WTERMSIG(status);
    }
    ended.push_back(std::move(end));
    return true;
  });
  return ended;
}

std::vector<JobEnd> DriveProcesses::Wait(std::int64_t until_ns) {
  for (;;) {
    std::vector<JobEnd> ended = Reaped();
    if (!ended.empty()) return ended;
    const std::int64_t now = MonotonicNowNs();
    if (now >= until_ns) return ended;
    std::vector<pollfd> wake{{SignalWakeFd(), POLLIN, 0}};
    struct Source {
      Job* job;
      bool output;  // its standard output; else its standard error
    };
    std::vector<Source> sources{{nullptr, false}};
    std::int64_t wait = until_ns - now;
    for (const auto& job : jobs_) {
      if (job->closed()) wait = std::min(wait, kReapLookNs);
      if (job->out.read_end() >= 0) {
        wake.push_back({job->out.read_end(), POLLIN, 0});
        sources.push_back({job.get(), true});
      }
      if (job->err.read_end() >= 0) {
        wake.push_back({job->err.read_end(), POLLIN, 0});
        sources.push_back({job.get(), false});
      }
    }
    const timespec timeout{static_cast<time_t>(wait / kNsPerSecond),
                           static_cast<long>(wait % kNsPerSecond)};
    // The signals' descriptor is -1 before the handlers exist, and poll leaves it out.
    if (ppoll(wake.data(), wake.size(), &timeout, nullptr) < 0 && errno != EINTR) {
      SleepUntilNs(MonotonicNowNs() + kReapLookNs);  // no poll to be had: look again soon
    }
    if ((wake[0].revents & POLLIN) != 0) ThrowIfSignalled();
    for (std::size_t i = 1; i < wake.size(); ++i) {
      if ((wake[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Job& job = *sources[i].job;
      if (sources[i].output) {
        job.out.Drain(job.output, kProgramOutputLimit);
      } else {
        job.err.Drain(job.errors, kProgramErrorsLimit);
      }
    }
  }
}

}  // namespace korax
