// The fleet commands' whole-process times at 9600 bps: `korax backup` (64 reads) and `korax
// restore` (64 writes and 64 reads back), each from the spawn to the exit, against the wire time
// of the bytes that passed on the line, with the simulated drive paced both ways (paced_drive).
// Usage: fleet_measure [RUNS]   (default 7)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/monotonic_clock.hpp"
#include "support/scratch_dir.hpp"

extern char** environ;

namespace {

const char* const kKorax = KORAX_BINARY_DIR "/korax";
const char* const kPacedDrive = KORAX_BINARY_DIR "/bench/paced_drive";
constexpr std::int64_t kByteNs = 10LL * 1'000'000'000 / 9600;  // 10 bit times at 9600 bps

// paced_drive in the background; its first stdout line is the device to open, its log one line
// per line on the wire ("< start end text", "> start end text").
struct Drive {
  pid_t pid = -1;
  std::string device;
  bool Start(const std::string& log) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execl(kPacedDrive, kPacedDrive, "--bps", "9600", "--log", log.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') device.push_back(c);
    close(out[0]);
    return !device.empty();
  }
  ~Drive() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// What the drive's log holds from its line `from` on: the bytes of the lines (each line's text
// and its CR), and the time from the first byte's start to the last CR's end on the wire.
struct Logged {
  std::size_t lines = 0;  // in the whole log
  long bytes = 0;
  double span_ms = 0;
};
Logged ReadLog(const std::string& log, std::size_t from) {
  std::ifstream in(log);
  Logged logged;
  long long first = -1, last = -1;
  for (std::string line; std::getline(in, line); ++logged.lines) {
    if (logged.lines < from) continue;
    std::istringstream fields(line);
    std::string mark;
    long long start = 0, end = 0;
    if (!(fields >> mark >> start >> end)) continue;
    std::string text;
    std::getline(fields, text);
    logged.bytes += static_cast<long>(text.empty() ? 0 : text.size() - 1) + 1;  // behind a space
    if (first < 0) first = start;
    last = end;
  }
  logged.span_ms = first < 0 ? 0 : static_cast<double>(last - first) / 1e6;
  return logged;
}

// korax run to its end in `dir`, its output into files there; the time from the spawn to the
// exit, or a negative time when it failed.
double RunKorax(const std::filesystem::path& dir, std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv{const_cast<char*>(kKorax)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::int64_t start = korax::MonotonicNowNs();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kKorax, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = static_cast<double>(korax::MonotonicNowNs() - start) / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "korax %s ended with status %d\n", args[0].c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return -1;
  }
  return ms;
}

struct Figures {
  std::vector<double> ms, wire_ms, span_ms;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median, range, wire time and goal of one command, and where the time beyond the wire went:
// on the line (the turnarounds between the lines) and off it (start, save, exit); false when
// the median is over the goal.
bool Report(const char* what, const Figures& f) {
  const double median = Median(f.ms);
  const double wire = Median(f.wire_ms);
  const double span = Median(f.span_ms);
  const double goal = 1.05 * wire + 60;
  std::printf(
      "%-8s %zu runs: median %7.1f ms (%.1f-%.1f), wire %7.1f ms, goal <= %7.1f ms  %s\n"
      "         on the line %7.1f ms (turnarounds %.1f ms), off the line %.1f ms\n",
      what, f.ms.size(), median, *std::min_element(f.ms.begin(), f.ms.end()),
      *std::max_element(f.ms.begin(), f.ms.end()), wire, goal, median <= goal ? "ok" : "OVER", span,
      span - wire, median - span);
  return median <= goal;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const korax::testing::ScratchDir scratch("korax-fleet");
  const std::filesystem::path& dir = scratch.path();
  const std::string log = (dir / "drive.log").string();
  Drive drive;
  if (!drive.Start(log)) {
    std::fprintf(stderr, "cannot start paced_drive\n");
    return 1;
  }
  const std::vector<std::string> line = {"--com1", drive.device, "--bps", "9600"};
  auto with = [&line](std::vector<std::string> args) {
    args.insert(args.end(), line.begin(), line.end());
    return args;
  };
  std::size_t seen = 0;  // the log's lines of the runs before
  auto on_line = [&log, &seen] {
    const Logged logged = ReadLog(log, seen);
    seen = logged.lines;
    return logged;
  };
  auto wire_ms = [](const Logged& l) { return static_cast<double>(l.bytes * kByteNs) / 1e6; };

  // The record the restores send: the drive's own set, so every value reads back as sent.
  if (RunKorax(dir, with({"backup", "set", "1"})) < 0) return 1;
  on_line();

  Figures backup, restore;
  for (int i = 0; i < runs; ++i) {
    const double b = RunKorax(dir, with({"backup", "run" + std::to_string(i), "1"}));
    const Logged b_line = on_line();
    const double r = RunKorax(dir, with({"restore", "set", "1"}));
    const Logged r_line = on_line();
    if (b < 0 || r < 0) return 1;
    backup.ms.push_back(b);
    backup.wire_ms.push_back(wire_ms(b_line));
    backup.span_ms.push_back(b_line.span_ms);
    restore.ms.push_back(r);
    restore.wire_ms.push_back(wire_ms(r_line));
    restore.span_ms.push_back(r_line.span_ms);
  }
  const bool backup_ok = Report("backup", backup);
  const bool restore_ok = Report("restore", restore);
  return backup_ok && restore_ok ? 0 : 1;
}
