// Whole-process figures for a KORAX session on the simulated drive, in a pseudo-terminal of
// 80 x 25: time to the title screen's first bytes, bytes to draw the terminal screen and one
// typed character, and CPU used while it waits on its terminal screen.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kKorax = KORAX_BINARY_DIR "/korax";

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Session {
  int master = -1;
  pid_t pid = -1;

  // Reads what korax writes until it has been quiet for `quiet_ms` (or `limit_ms` passed);
  // returns the bytes. `first_at` gets the time of the first byte.
  std::string ReadUntilQuiet(double quiet_ms, double limit_ms, double* first_at = nullptr) {
    std::string got;
    const double start = NowMs();
    double last = start;
    for (;;) {
      const double now = NowMs();
      if (now - start > limit_ms) break;
      if (!got.empty() && now - last > quiet_ms) break;
      if (got.empty() && now - start > quiet_ms && first_at == nullptr) break;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buf[8192];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      if (got.empty() && first_at != nullptr) *first_at = NowMs();
      got.append(buf, static_cast<std::size_t>(n));
      last = NowMs();
      AnswerQueries(got);
    }
    return got;
  }

  // Behaves as a plain xterm would to a primary device-attributes query (no sixel).
  void AnswerQueries(const std::string& out) {
    if (out.find("\x1b[c") != std::string::npos || out.find("\x1b[0c") != std::string::npos) {
      if (!answered_) Send("\x1b[?62;22c");
      answered_ = true;
    }
  }

  void Send(const std::string& keys) const {
    [[maybe_unused]] const ssize_t n = write(master, keys.data(), keys.size());
  }

  bool answered_ = false;
};

// CPU time of one process in nanoseconds: the scheduler's own count when there is one, else
// utime + stime from /proc/PID/stat.
struct CpuSample {
  long long schedstat_ns = -1;
  long long stat_ticks = -1;
  long long voluntary_switches = -1;
};

CpuSample SampleCpu(pid_t pid) {
  CpuSample s;
  const std::string base = "/proc/" + std::to_string(pid);
  if (std::ifstream in(base + "/schedstat"); in) in >> s.schedstat_ns;
  if (std::ifstream in(base + "/stat"); in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(text.substr(close + 2));
      std::string field;
      long long utime = 0, stime = 0;
      // After the name: state is field 3; utime and stime are fields 14 and 15.
      for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
      }
      s.stat_ticks = utime + stime;
    }
  }
  if (std::ifstream in(base + "/status"); in) {
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        s.voluntary_switches = std::atoll(line.c_str() + 24);
      }
    }
  }
  return s;
}

void Report(const char* what, double value, const char* unit, double goal) {
  std::printf("%-44s %10.3f %-4s (goal <= %g %s) %s\n", what, value, unit, goal, unit,
              value <= goal ? "ok" : "OVER");
}

}  // namespace

int main() {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Session s;
  const double spawn_at = NowMs();
  s.pid = forkpty(&s.master, nullptr, nullptr, &size);
  if (s.pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (s.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("KORAX_GRAPHICS");
    execl(kKorax, kKorax, "--simulate", static_cast<char*>(nullptr));
    _exit(127);
  }

  // (b) Time to the title screen's first bytes, then the title is left to settle.
  double first_at = 0;
  const std::string title = s.ReadUntilQuiet(300, 5000, &first_at);
  if (title.empty()) {
    std::fprintf(stderr, "korax wrote nothing\n");
    return 1;
  }
  // (c) Enter on the title screen, Enter for COM1, Enter for 1200 bps; the last one draws
  // the terminal screen.
  s.Send("\r");
  s.ReadUntilQuiet(300, 3000);
  s.Send("\r");
  s.ReadUntilQuiet(300, 3000);
  s.Send("\r");
  const std::string screen = s.ReadUntilQuiet(500, 5000);
  // (d) One character at the command line, and a second one.
  s.Send("x");
  const std::string first_char = s.ReadUntilQuiet(300, 3000);
  s.Send("y");
  const std::string second_char = s.ReadUntilQuiet(300, 3000);

  // (a) Ten seconds waiting on the terminal screen.
  const CpuSample before = SampleCpu(s.pid);
  const double idle_start = NowMs();
  s.ReadUntilQuiet(10'500, 10'000);
  const double idle_ms = NowMs() - idle_start;
  const CpuSample after = SampleCpu(s.pid);

  std::printf("korax --simulate in an 80x25 pseudo-terminal (TERM=xterm-256color)\n");
  Report("start to first bytes of the title screen", first_at - spawn_at, "ms", 100);
  Report("bytes to draw the terminal screen", static_cast<double>(screen.size()), "B", 6144);
  Report("bytes to show one typed character", static_cast<double>(first_char.size()), "B", 32);
  std::printf("%-44s %10zu B    (second character)\n", "bytes to show the next typed character",
              second_char.size());
  const long clock_ticks = sysconf(_SC_CLK_TCK);
  if (before.schedstat_ns >= 0 && after.schedstat_ns >= 0) {
    const double ns = static_cast<double>(after.schedstat_ns - before.schedstat_ns);
    Report("idle CPU, % of one core (scheduler time)", ns / (idle_ms * 1e6) * 100.0, "%", 0.05);
  }
  if (before.stat_ticks >= 0 && after.stat_ticks >= 0) {
    const double seconds = static_cast<double>(after.stat_ticks - before.stat_ticks) /
                           static_cast<double>(clock_ticks);
    Report("idle CPU, % of one core (utime+stime)", seconds / (idle_ms / 1e3) * 100.0, "%", 0.05);
  }
  if (before.voluntary_switches >= 0) {
    std::printf("%-44s %10lld      (over %.1f s)\n", "wake-ups while idle",
                after.voluntary_switches - before.voluntary_switches, idle_ms / 1e3);
  }

  // Enter sends the typed line; then F1 ends the program, with status 0.
  s.Send("\r");
  s.ReadUntilQuiet(300, 3000);
  s.Send("\x1bOP");
  int status = 0;
  pid_t done = 0;
  const double end_by = NowMs() + 3000;
  while ((done = waitpid(s.pid, &status, WNOHANG)) == 0 && NowMs() < end_by) {
    s.ReadUntilQuiet(50, 50);
  }
  if (done == 0) {
    kill(s.pid, SIGTERM);
    waitpid(s.pid, &status, 0);
    std::printf("korax did not end on F1; stopped with SIGTERM\n");
  } else {
    std::printf("exit status after F1: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  close(s.master);
  return 0;
}
