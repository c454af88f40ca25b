// What the whole-process measurements share: a clock, a process's CPU time and wake-ups, and a
// program run in an 80 x 25 pseudo-terminal, on a second pair whose master this program holds
// as the drive's end of the line when it asks for one.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/monotonic_clock.hpp"

namespace korax::bench {

inline double NowMs() { return static_cast<double>(MonotonicNowNs()) / 1e6; }

// CPU time (ns, the scheduler's own count) and voluntary context switches, summed over every
// thread of a process.
struct Usage {
  long long cpu_ns = 0;
  long long wakeups = 0;
};

inline Usage SampleUsage(pid_t pid) {
  Usage u;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    long long ns = 0;
    if (std::ifstream in(task.path() / "schedstat"); in >> ns) u.cpu_ns += ns;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        u.wakeups += std::atoll(line.c_str() + 24);
      }
    }
  }
  return u;
}

// The value below which a share `p` (0..1) of the values lie; -1 for none.
inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  return values[i];
}

struct Launch {
  std::vector<std::string> args;  // an argument "{line}" becomes the line's device
  bool with_line = false;         // give the program a pty line, held here as the drive
  std::string directory;          // to run in, when not empty
  std::optional<std::string> graphics = "symbols";  // KORAX_GRAPHICS; none: unset
};

class PtySession {
 public:
  PtySession() = default;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession() {
    if (pid > 0) Stop(false);
  }

  bool Start(const Launch& launch) {
    char slave_name[128] = {};
    if (launch.with_line) {
      if (openpty(&line, &line_slave, slave_name, nullptr, nullptr) != 0) return false;
      termios raw{};
      tcgetattr(line, &raw);
      cfmakeraw(&raw);
      tcsetattr(line, TCSANOW, &raw);
      fcntl(line, F_SETFL, fcntl(line, F_GETFL) | O_NONBLOCK);
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
      if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      if (launch.graphics) {
        setenv("KORAX_GRAPHICS", launch.graphics->c_str(), 1);
      } else {
        unsetenv("KORAX_GRAPHICS");
      }
      std::vector<std::string> args = launch.args;
      for (std::string& a : args) {
        if (a == "{line}") a = slave_name;
      }
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // Takes in what the program wrote (answering a device-attributes query as a plain xterm
  // would, without sixel) and drops what it sent to the line. False once the terminal closed.
  bool Read() {
    char buf[16384];
    bool open = true;
    for (;;) {
      const ssize_t n = read(terminal, buf, sizeof buf);
      if (n > 0) {
        output.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      open = n < 0 && (errno == EAGAIN || errno == EINTR);
      break;
    }
    if (!answered_ && (output.find("\x1b[c") != std::string::npos ||
                       output.find("\x1b[0c") != std::string::npos)) {
      answered_ = true;
      Keys("\x1b[?62;22c");
    }
    char drop[512];
    while (line >= 0 && read(line, drop, sizeof drop) > 0) {
    }
    return open;
  }

  // What the program writes until it has been quiet for `quiet_ms` or `limit_ms` passed; with
  // `first_at`, the quiet time counts only from the first byte, whose time it gets.
  std::string ReadUntilQuiet(double quiet_ms, double limit_ms, double* first_at = nullptr) {
    const std::size_t from = output.size();
    const double start = NowMs();
    double last = start;
    for (double now = start; now - start < limit_ms; now = NowMs()) {
      const bool before_first = first_at != nullptr && output.size() == from;
      if (!before_first && now - last >= quiet_ms) break;
      pollfd p{terminal, POLLIN, 0};
      poll(&p, 1, 5);
      const std::size_t had = output.size();
      const bool open = Read();
      if (output.size() > had) {
        last = NowMs();
        if (first_at != nullptr && had == from) *first_at = last;
      }
      if (!open) break;
    }
    return output.substr(from);
  }

  // Whether `text` is in what the program wrote since `output` was last cleared, reading
  // until it is or `limit_ms` passed.
  bool WaitFor(const std::string& text, double limit_ms) {
    const double start = NowMs();
    while (output.find(text) == std::string::npos && NowMs() - start < limit_ms) {
      pollfd p{terminal, POLLIN, 0};
      poll(&p, 1, 20);
      if (!Read()) break;
    }
    return output.find(text) != std::string::npos;
  }

  void Keys(const std::string& keys) const {
    [[maybe_unused]] const ssize_t n = write(terminal, keys.data(), keys.size());
  }
  void ToLine(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t n = write(line, bytes.data(), bytes.size());
  }

  // korax from its title screen to the terminal screen, COM1 at 9600 bps.
  bool PassKoraxStartUp() {
    if (ReadUntilQuiet(300, 5000).empty()) return false;  // the title screen
    Keys("\r");
    ReadUntilQuiet(200, 3000);
    Keys("\r");  // COM1
    ReadUntilQuiet(200, 3000);
    Keys("2");  // 9600 bps
    return WaitFor("Answer", 5000);
  }

  // Ends the program (with F1 when `f1`, else SIGTERM; SIGKILL after 3 s) and returns its
  // exit status, 128 + the signal for one that a signal ended.
  int Stop(bool f1) {
    if (f1) {
      Keys("\x1bOP");
    } else {
      kill(pid, SIGTERM);
    }
    int status = 0;
    const double end_by = NowMs() + 3000;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() < end_by) {
      ReadUntilQuiet(20, 20);
    }
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    pid = -1;
    for (int* fd : {&terminal, &line, &line_slave}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid = -1;
  int terminal = -1;    // the program's terminal, our end
  int line = -1;        // the line, the drive's end
  int line_slave = -1;  // kept open so the line stays up while the program reopens it
  std::string output;   // what the program wrote, as Read() took it in

 private:
  bool answered_ = false;
};

}  // namespace korax::bench
