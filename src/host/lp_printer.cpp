// Print jobs into an appended file or device, or into lp's standard input.
#include "host/lp_printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace korax {

namespace {

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A file or printer device, appended to.
class FileJob : public PrinterStream {
 public:
  explicit FileJob(int fd) : fd_(fd) {}
  ~FileJob() override { Close(); }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!ok_ || fd_ < 0) return false;
    ok_ = WriteAll(fd_, bytes);
    return ok_;
  }
  bool Close() override {
    if (fd_ < 0) return ok_;
    if (close(fd_) != 0) ok_ = false;
    fd_ = -1;
    return ok_;
  }

 private:
  int fd_;
  bool ok_ = true;
};

// The spooler, fed through a pipe; the job succeeded when lp exits with status 0.
class SpoolJob : public PrinterStream {
 public:
  SpoolJob(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~SpoolJob() override { Close(); }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (!ok_ || fd_ < 0) return false;
    ok_ = WriteAll(fd_, bytes);  // EPIPE (SIGPIPE is ignored) when lp died
    return ok_;
  }
  bool Close() override {
    if (pid_ < 0) return ok_;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok_ = false;
    return ok_;
  }

 private:
  pid_t pid_;
  int fd_;
  bool ok_ = true;
};

}  // namespace

LpPrinter::LpPrinter(std::string lpt1_path, std::vector<std::string> lp_command)
    : lpt1_path_(std::move(lpt1_path)), lp_command_(std::move(lp_command)) {}

std::unique_ptr<PrinterStream> LpPrinter::OpenLpt1() {
  if (!lpt1_path_.empty()) {
    const int fd =
        open(lpt1_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return nullptr;
    return std::make_unique<FileJob>(fd);
  }
  if (lp_command_.empty()) return nullptr;

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  // lp's "request id is ..." must not land on the screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // We ignore SIGPIPE; lp should not inherit that.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (std::string& arg : lp_command_) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipe_fds[0]);
  if (rc != 0) {
    close(pipe_fds[1]);
    return nullptr;
  }
  return std::make_unique<SpoolJob>(pid, pipe_fds[1]);
}

}  // namespace korax
