// Running lp for a job: started when the job is finished, waited for without blocking, and
// stopped with whatever it started when it overruns or the job is dropped.
#include "host/lp_job.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"
#include "term/outside_text.hpp"

extern char** environ;

namespace korax {

namespace {

constexpr std::size_t kReasonBytes = 240;
// A stopped lp gets this long to go before it is killed.
constexpr std::int64_t kStopGraceNs = 200'000'000;
constexpr std::int64_t kReapLimitNs = 1'000'000'000;

// Another program's words, fit for one line of a log and of a terminal: lines joined, control
// characters shown escaped, cut to a reasonable length.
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

// The spooler: lp reads the spool file as its standard input; its complaints go into a second
// temporary file. The job succeeded when lp exits with status 0 in time.
class LpJob : public SpooledJob {
 public:
  LpJob(PrintFailures& failures, int spool, int errors, std::vector<std::string> command,
        std::int64_t time_limit_ns)
      : SpooledJob(failures, spool),
        errors_(errors),
        command_(std::move(command)),
        time_limit_ns_(time_limit_ns) {}
  ~LpJob() override {
    Stop();
    close(errors_);
  }

  PrintProgress Finish() override {
    if (state_ != PrintProgress::kPrinting) return state_;
    const std::int64_t now = MonotonicNowNs();
    if (!handed_over_) {
      handed_over_ = true;
      if (const int error = Start(); error != 0) {
        return Fail("cannot run " + command_.front() + ": " + ErrnoText(error));
      }
      started_ns_ = now;
    }
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
      Forget();
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        state_ = PrintProgress::kPrinted;
        return state_;
      }
      std::string why = Complaint();
      if (why.empty()) {
        why = command_.front() + (WIFEXITED(status)
                                      ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                      : " was ended by signal " + std::to_string(WTERMSIG(status)));
      }
      return Fail(std::move(why));
    }
    if (r < 0) {
      Forget();
      return Fail(command_.front() + ": " + ErrnoText(errno));
    }
    if (now - started_ns_ >= time_limit_ns_) {
      Stop();
      std::string why =
          command_.front() + " did not finish within " + Seconds(time_limit_ns_) + " s";
      if (const std::string said = Complaint(); !said.empty()) why += ": " + said;
      return Fail(std::move(why));
    }
    return state_;
  }

 private:
  // 0, or why lp could not be started.
  int Start() {
    if (lseek(spool_, 0, SEEK_SET) < 0) return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, spool_, STDIN_FILENO);
    // lp's "request id is ..." must not land on the screen; its complaints are kept.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors_, STDERR_FILENO);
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
    std::vector<char*> argv;
    for (std::string& arg : command_) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return rc;
    pid_ = pid;
    SetCrashKillGroup(pid_);
    return 0;
  }

  void Forget() {
    pid_ = -1;
    SetCrashKillGroup(0);
  }

  // Ends lp and whatever it started: asked first, then killed; reaped within a bounded time.
  void Stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    const std::int64_t start = MonotonicNowNs();
    bool killed = false;
    for (;;) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_ || (r < 0 && errno != EINTR)) break;
      const std::int64_t waited = MonotonicNowNs() - start;
      if (!killed && waited >= kStopGraceNs) {
        kill(-pid_, SIGKILL);
        killed = true;
      }
      if (waited >= kReapLimitNs) break;  // stuck in the kernel: init reaps it later
      SleepUntilNs(MonotonicNowNs() + kStopGraceNs / 20);
    }
    kill(-pid_, SIGKILL);  // what is left of its group, if anything
    Forget();
  }

  std::string Complaint() const {
    std::array<char, 2 * kReasonBytes> said{};
    const ssize_t n = pread(errors_, said.data(), said.size(), 0);
    if (n <= 0) return {};
    return OneLine(std::string_view(said.data(), static_cast<std::size_t>(n)));
  }

  int errors_;
  std::vector<std::string> command_;
  std::int64_t time_limit_ns_;
  pid_t pid_ = -1;
  std::int64_t started_ns_ = 0;
};

}  // namespace

std::unique_ptr<PrinterStream> MakeLpJob(PrintFailures& failures, int spool, int errors,
                                         std::vector<std::string> command,
                                         std::int64_t time_limit_ns) {
  return std::make_unique<LpJob>(failures, spool, errors, std::move(command), time_limit_ns);
}

}  // namespace korax
