// Starting a child in a session of its own and stopping it whole.
#include "host/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"
#include "text/outside_text.hpp"

extern char** environ;

namespace korax {

namespace {

// A stopped child gets this long to go before it is killed.
constexpr std::int64_t kStopGraceNs = 200'000'000;
constexpr std::int64_t kReapLimitNs = 1'000'000'000;

void Stream(posix_spawn_file_actions_t& actions, int given, int target, int flags) {
  if (given >= 0) {
    posix_spawn_file_actions_adddup2(&actions, given, target);
  } else {
    posix_spawn_file_actions_addopen(&actions, target, "/dev/null", flags, 0);
  }
}

}  // namespace

int StartChild(const ChildStart& start, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Stream(actions, start.input, STDIN_FILENO, O_RDONLY);
  Stream(actions, start.output, STDOUT_FILENO, O_WRONLY);
  Stream(actions, start.errors, STDERR_FILENO, O_WRONLY);
  // A serial line or a lock of ours stays ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (!start.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, start.directory.c_str());
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: no terminal to read a password from or to draw on, and one process
  // group to stop whole. Nothing of our signal set-up is inherited.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signo : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT}) {
    sigaddset(&defaults, signo);
  }
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> args = start.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  std::vector<char*> envp;
  if (start.environment != nullptr) {
    env = *start.environment;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  char* const* const envv = start.environment != nullptr ? envp.data() : environ;
  const int rc = argv.size() < 2 ? EINVAL
                 : start.program.empty()
                     ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envv)
                     : posix_spawn(&pid, start.program.c_str(), &actions, &attr, argv.data(), envv);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc == 0 && start.ended_by_our_crash) SetCrashKillGroup(pid);
  return rc;
}

void StopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  const std::int64_t start = MonotonicNowNs();
  bool killed = false;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    const std::int64_t waited = MonotonicNowNs() - start;
    if (!killed && waited >= kStopGraceNs) {
      kill(-pid, SIGKILL);
      killed = true;
    }
    if (waited >= kReapLimitNs) break;  // stuck in the kernel: init reaps it later
    SleepUntilNs(MonotonicNowNs() + kStopGraceNs / 20);
  }
  kill(-pid, SIGKILL);  // what is left of its group, if anything
  ForgetChild();
}

void ForgetChild() { SetCrashKillGroup(0); }

std::string OneLine(std::string_view raw) {
  std::string line;
  bool gap = false;
  for (const char c : raw) {
    if (c == '\n' || c == '\r') {
      gap = !line.empty();
      continue;
    }
    if (gap) line += "; ";
    gap = false;
    line += c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return TerminalSafe(line, kReasonBytes);
}

}  // namespace korax
