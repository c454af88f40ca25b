// Whole-process figures for a KORAX session on the simulated drive, in a pseudo-terminal of
// 80 x 25: time to the title screen's first bytes, bytes to draw the terminal screen and one
// typed character, and CPU used while it waits on its terminal screen.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pty_session.hpp"

namespace {

using korax::bench::Launch;
using korax::bench::NowMs;
using korax::bench::PtySession;

const char* const kKorax = KORAX_BINARY_DIR "/korax";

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
  PtySession s;
  Launch launch;
  launch.args = {kKorax, "--simulate"};
  launch.graphics.reset();  // the title screen as the terminal's own answers choose it
  const double spawn_at = NowMs();
  if (!s.Start(launch)) {
    std::perror("forkpty");
    return 1;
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
  s.Keys("\r");
  s.ReadUntilQuiet(300, 3000);
  s.Keys("\r");
  s.ReadUntilQuiet(300, 3000);
  s.Keys("\r");
  const std::string screen = s.ReadUntilQuiet(500, 5000);
  // (d) One character at the command line, and a second one.
  s.Keys("x");
  const std::string first_char = s.ReadUntilQuiet(300, 3000);
  s.Keys("y");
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
  s.Keys("\r");
  s.ReadUntilQuiet(300, 3000);
  std::printf("exit status after F1: %d\n", s.Stop(true));
  return 0;
}
