// Running a program to its end or its time limit, its two streams read as they come.
#include "host/spawned_programs.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "host/child_pipe.hpp"
#include "host/child_process.hpp"
#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"

namespace korax {

namespace {

// Once both streams are closed, how often to look whether the program has ended.
constexpr std::int64_t kReapLookNs = 5'000'000;

// The program's path: as given when it holds a '/', else the first executable of that name on
// the PATH of the environment it runs with. Empty when there is none.
std::string FindProgram(const ProgramCall& call) {
  if (call.program.find('/') != std::string::npos) return call.program;
  std::string_view path;
  for (const std::string& entry : call.environment) {
    if (entry.rfind("PATH=", 0) == 0) path = std::string_view(entry).substr(5);
  }
  while (!path.empty()) {
    const std::size_t end = std::min(path.find(':'), path.size());
    const std::string candidate = std::string(path.substr(0, end)) + "/" + call.program;
    if (end > 0 && access(candidate.c_str(), X_OK) == 0) return candidate;
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return {};
}

// The child, stopped whole unless it was reaped: also when an ending signal leaves from here.
class RunningChild {
 public:
  explicit RunningChild(pid_t pid) : pid_(pid) {}
  ~RunningChild() { StopChild(pid_); }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // True once it has ended, with its end in `result`.
  bool Ended(ProgramResult& result) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    pid_ = -1;
    ForgetChild();
    if (r < 0) {
      result.end = ProgramEnd::kSignalled;
    } else if (WIFEXITED(status)) {
      result.end = ProgramEnd::kExited;
      result.status = WEXITSTATUS(status);
    } else {
      result.end = ProgramEnd::kSignalled;
      result.status = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    return true;
  }

 private:
  pid_t pid_;
};

}  // namespace

ProgramResult SpawnedPrograms::Run(const ProgramCall& call) {
  ProgramResult result;
  const std::string program = FindProgram(call);
  if (program.empty()) {
    result.errors = call.program + " is not installed (not found on the PATH it runs with)";
    return result;
  }
  ChildPipe out;
  ChildPipe err;
  if (!out.ok() || !err.ok()) {
    result.errors = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  ChildStart start;
  start.argv.push_back(program);
  start.argv.insert(start.argv.end(), call.args.begin(), call.args.end());
  start.environment = &call.environment;
  start.directory = call.directory;
  start.output = out.write_end();
  start.errors = err.write_end();
  pid_t pid = -1;
  if (const int error = StartChild(start, pid); error != 0) {
    result.errors = "cannot run " + program + ": " + std::strerror(error);
    return result;
  }
  RunningChild child(pid);
  out.CloseWrite();
  err.CloseWrite();

  const std::int64_t deadline =
      MonotonicNowNs() + static_cast<std::int64_t>(std::ceil(call.seconds * kNsPerSecond));
  for (;;) {
    const std::int64_t now = MonotonicNowNs();
    if (now >= deadline) {
      result.end = ProgramEnd::kTimedOut;
      return result;  // the child is stopped on the way out
    }
    std::array<pollfd, 3> wake{
        {{SignalWakeFd(), POLLIN, 0}, {out.read_end(), POLLIN, 0}, {err.read_end(), POLLIN, 0}}};
    const bool streams_open = out.read_end() >= 0 || err.read_end() >= 0;
    if (!streams_open && child.Ended(result)) return result;
    const std::int64_t wait = streams_open ? deadline - now : std::min(deadline - now, kReapLookNs);
    const timespec timeout{static_cast<time_t>(wait / kNsPerSecond),
                           static_cast<long>(wait % kNsPerSecond)};
    // A descriptor of -1 is left out by poll; so is the signals' one before the handlers exist.
    const int n = ppoll(wake.data(), wake.size(), &timeout, nullptr);
    if (n < 0 && errno != EINTR) {
      result.end = ProgramEnd::kTimedOut;
      return result;
    }
    if ((wake[0].revents & POLLIN) != 0) ThrowIfSignalled();
    if ((wake[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      out.Drain(result.output, kProgramOutputLimit);
    }
    if ((wake[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      err.Drain(result.errors, kProgramErrorsLimit);
    }
  }
}

}  // namespace korax
