// Print jobs spooled into an unlinked temporary file, then copied into an appended file or
// device without blocking, or given to lp as its standard input; lp runs in a session of its
// own, so it can be stopped whole and never reaches for our terminal.
#include "host/lp_printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"
#include "host/write_all.hpp"

extern char** environ;

namespace korax {

namespace {

constexpr std::size_t kReasonBytes = 240;
constexpr std::size_t kCopyChunk = 16 * 1024;
// What one look at a device job moves on at most, so the keyboard is polled between looks.
constexpr std::size_t kBytesPerLook = 256 * 1024;
// A stopped lp gets this long to go before it is killed.
constexpr std::int64_t kStopGraceNs = 200'000'000;
constexpr std::int64_t kReapLimitNs = 1'000'000'000;

std::string ErrnoText(int error) { return std::strerror(error); }

std::string Seconds(std::int64_t ns) {
  return std::to_string((ns + kNsPerSecond - 1) / kNsPerSecond);
}

// Another program's words, fit for one line of a log and of a terminal: lines joined, control
// bytes dropped, cut to a reasonable length.
std::string OneLine(std::string_view raw) {
  std::string line;
  bool gap = false;
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') {
      gap = !line.empty();
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) continue;
    if (gap) line += "; ";
    gap = false;
    line += c;
    if (line.size() >= kReasonBytes) break;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// An unlinked file in the temporary directory, gone with its last descriptor.
int TemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = std::string(dir) + "/korax-print-XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

// Whether `path` would be made in /dev: a printer there that is missing is unplugged, and a
// plain file in its place would swallow every job as if printed.
bool InDeviceDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string parent =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::array<char, PATH_MAX> resolved{};
  if (realpath(parent.c_str(), resolved.data()) == nullptr) return false;
  const std::string_view dir(resolved.data());
  return dir == "/dev" || dir.starts_with("/dev/");
}

// KORAX_LPT1 opened for appending without blocking: a file, a character device or a pipe.
int OpenDevice(const std::string& path, std::string* why) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), kFlags);
  int error = errno;
  if (fd < 0 && error == ENOENT && !InDeviceDirectory(path)) {
    // A new plain file, never made through a dangling link.
    fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), kFlags);
    error = errno;
  }
  if (fd < 0) {
    struct stat st {};
    if (error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      *why = path + ": no program reads this pipe";
    } else {
      *why = path + ": " + ErrnoText(error);
    }
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 ||
      !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    close(fd);
    *why = path + ": not a file, a character device or a pipe";
    return -1;
  }
  return fd;
}

// What both kinds of job share: the spool file the job is written into, and failing once.
class SpooledJob : public PrinterStream {
 public:
  SpooledJob(PrintFailures& failures, int spool) : failures_(failures), spool_(spool) {}
  ~SpooledJob() override { close(spool_); }
  SpooledJob(const SpooledJob&) = delete;
  SpooledJob& operator=(const SpooledJob&) = delete;

  bool Write(std::span<const std::uint8_t> bytes) override {
    if (state_ != PrintProgress::kPrinting || handed_over_) return false;
    if (!WriteAll(spool_, bytes.data(), bytes.size()))
      Fail("the print job's temporary file: " + ErrnoText(errno));
    return state_ == PrintProgress::kPrinting;
  }

 protected:
  PrintProgress Fail(std::string why) {
    if (state_ == PrintProgress::kPrinting) failures_.Add(std::move(why));
    state_ = PrintProgress::kFailed;
    return state_;
  }

  PrintFailures& failures_;
  int spool_;
  PrintProgress state_ = PrintProgress::kPrinting;
  bool handed_over_ = false;
};

// A file or device, appended to: the spool is copied over as fast as it takes it.
class DeviceJob : public SpooledJob {
 public:
  DeviceJob(PrintFailures& failures, int spool, int target, std::string path,
            std::int64_t time_limit_ns)
      : SpooledJob(failures, spool),
        target_(target),
        path_(std::move(path)),
        time_limit_ns_(time_limit_ns) {}
  ~DeviceJob() override {
    if (target_ >= 0) close(target_);
  }

  PrintProgress Finish() override {
    if (state_ != PrintProgress::kPrinting) return state_;
    const std::int64_t now = MonotonicNowNs();
    if (!handed_over_) {
      handed_over_ = true;
      const off_t size = lseek(spool_, 0, SEEK_END);
      if (size < 0) return Fail("the print job's temporary file: " + ErrnoText(errno));
      size_ = static_cast<std::size_t>(size);
      last_taken_ns_ = now;
    }
    std::array<std::uint8_t, kCopyChunk> chunk;
    std::size_t moved = 0;
    while (sent_ < size_ && moved < kBytesPerLook) {
      const ssize_t got = pread(spool_, chunk.data(), std::min(chunk.size(), size_ - sent_),
                                static_cast<off_t>(sent_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return Fail("the print job's temporary file: " + ErrnoText(errno));
      const ssize_t n = write(target_, chunk.data(), static_cast<std::size_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) return Fail(path_ + ": " + ErrnoText(n < 0 ? errno : EIO));
      sent_ += static_cast<std::size_t>(n);
      moved += static_cast<std::size_t>(n);
      last_taken_ns_ = now;
    }
    if (sent_ == size_) {
      const int fd = target_;
      target_ = -1;
      if (close(fd) != 0 && errno != EINTR) return Fail(path_ + ": " + ErrnoText(errno));
      state_ = PrintProgress::kPrinted;
      return state_;
    }
    if (now - last_taken_ns_ >= time_limit_ns_) {
      return Fail(path_ + ": took nothing for " + Seconds(time_limit_ns_) + " s");
    }
    return state_;
  }

 private:
  int target_;
  std::string path_;
  std::int64_t time_limit_ns_;
  std::size_t size_ = 0;
  std::size_t sent_ = 0;
  std::int64_t last_taken_ns_ = 0;
};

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

void PrintFailures::Add(std::string reason) {
  if (note) note(reason);
  ++count_;
  if (kept_.size() < kKept) kept_.push_back(std::move(reason));
}

std::string PrintFailures::ExitReport() const {
  std::string report;
  for (const std::string& reason : kept_) report += "korax: print job failed: " + reason + "\n";
  if (count_ > static_cast<int>(kept_.size())) {
    report += "korax: " + std::to_string(count_ - static_cast<int>(kept_.size())) +
              " more print jobs failed\n";
  }
  return report;
}

LpPrinter::LpPrinter(std::string lpt1_path, std::vector<std::string> lp_command,
                     std::int64_t time_limit_ns)
    : lpt1_path_(std::move(lpt1_path)),
      lp_command_(std::move(lp_command)),
      time_limit_ns_(time_limit_ns) {}

std::unique_ptr<PrinterStream> LpPrinter::OpenLpt1() {
  std::string why;
  int target = -1;
  if (!lpt1_path_.empty()) {
    target = OpenDevice(lpt1_path_, &why);
    if (target < 0) {
      failures_.Add(std::move(why));
      return nullptr;
    }
  } else if (lp_command_.empty()) {
    return nullptr;
  }
  const int spool = TemporaryFile();
  const int errors = spool >= 0 && target < 0 ? TemporaryFile() : -1;
  if (spool < 0 || (target < 0 && errors < 0)) {
    failures_.Add("cannot make the print job's temporary file: " + ErrnoText(errno));
    for (const int fd : {spool, errors, target}) {
      if (fd >= 0) close(fd);
    }
    return nullptr;
  }
  if (target >= 0) {
    return std::make_unique<DeviceJob>(failures_, spool, target, lpt1_path_, time_limit_ns_);
  }
  return std::make_unique<LpJob>(failures_, spool, errors, lp_command_, time_limit_ns_);
}

}  // namespace korax
