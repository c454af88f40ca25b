// The drive jobs as child processes of ours.
#include "host/drive_processes.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

// How often to look whether a job has ended where the kernel gives no pidfd to wait on, and
// how often the end of the run looks at the jobs it stops.
constexpr std::int64_t kReapLookNs = 5'000'000;
// How long the killed ones get to be reaped before they are left to init.
constexpr std::int64_t kReapLimitNs = 1'000'000'000;

// Each job takes three of our descriptors while it runs (its two pipes and its pidfd): a plant
// of some hundreds of lines at once needs more than the 1024 a process is given by default, and
// the system allows more (the hard limit) to a program that asks.
void AllowDescriptorsForJobs() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

struct DriveProcesses::Job {
  Job() = default;
  ~Job() {
    if (pidfd >= 0) close(pidfd);
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  bool closed() const { return out.read_end() < 0 && err.read_end() < 0; }
  // Whether it has ended (a zombie, not reaped yet, so its process group's id stays its own).
  bool Ended() {
    if (ended) return true;
    siginfo_t info{};
    int r;
    do {
      r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    ended = r < 0 || info.si_pid == pid;
    // What it started must not keep its pipes open: its output ends with it.
    if (ended) kill(-pid, SIGKILL);
    return ended;
  }

  int id = -1;
  pid_t pid = -1;
  int pidfd = -1;  // readable once it has ended; -1 where the kernel has none
  bool ended = false;
  ChildPipe out;
  ChildPipe err;
  std::string output, errors;
};

DriveProcesses::DriveProcesses(std::string program, std::int64_t end_grace_ns)
    : program_(std::move(program)), end_grace_ns_(end_grace_ns) {}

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
    if (!killed && waited >= end_grace_ns_) {
      for (const auto& job : jobs_) kill(-job->pid, SIGKILL);
      killed = true;
    }
    if (waited >= end_grace_ns_ + kReapLimitNs) break;  // stuck in the kernel: init reaps them
    SleepUntilNs(MonotonicNowNs() + kReapLookNs);
  }
}

int DriveProcesses::Start(const std::vector<std::string>& args, std::string* error) {
  if (next_ == 0) AllowDescriptorsForJobs();
  auto job = std::make_unique<Job>();
  if (!job->out.ok() || !job->err.ok()) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return -1;
  }
  ChildStart start;
  start.program = program_;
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
  // Through syscall(): the C library's wrapper is newer than some we run on (and Debian 12's
  // header has no C linkage).
  job->pidfd = static_cast<int>(syscall(SYS_pidfd_open, job->pid, 0));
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
    if (!job->closed() || !job->Ended()) return false;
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
      bool end;     // its pidfd
    };
    std::vector<Source> sources{{nullptr, false, false}};
    std::int64_t wait = until_ns - now;
    for (const auto& job : jobs_) {
      if (!job->ended && job->pidfd >= 0) {
        wake.push_back({job->pidfd, POLLIN, 0});
        sources.push_back({job.get(), false, true});
      } else if (!job->ended) {
        wait = std::min(wait, kReapLookNs);
      }
      if (job->out.read_end() >= 0) {
        wake.push_back({job->out.read_end(), POLLIN, 0});
        sources.push_back({job.get(), true, false});
      }
      if (job->err.read_end() >= 0) {
        wake.push_back({job->err.read_end(), POLLIN, 0});
        sources.push_back({job.get(), false, false});
      }
    }
    const timespec timeout{static_cast<time_t>(wait / kNsPerSecond),
                           static_cast<long>(wait % kNsPerSecond)};
    // The signals' descriptor is -1 before the handlers exist, and poll leaves it out.
    if (ppoll(wake.data(), wake.size(), &timeout, nullptr) < 0 && errno != EINTR) {
      SleepUntilNs(MonotonicNowNs() + kReapLookNs);  // no poll to be had: look again soon
    }
    if ((wake[0].revents & POLLIN) != 0) ThrowIfSignalled();
    for (const auto& job : jobs_) {
      if (job->pidfd < 0) job->Ended();
    }
    for (std::size_t i = 1; i < wake.size(); ++i) {
      if ((wake[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Job& job = *sources[i].job;
      if (sources[i].end) {
        job.Ended();
      } else if (sources[i].output) {
        job.out.Drain(job.output, kProgramOutputLimit);
      } else {
        job.err.Drain(job.errors, kProgramErrorsLimit);
      }
    }
  }
}

}  // namespace korax
