// The fleet commands' whole-process times at 9600 bps: `korax backup` (64 reads) and `korax
// restore` (64 writes and 64 reads back), each from the spawn to the exit, against the wire time
// of the bytes that passed on the line, with the simulated drive paced both ways (paced_drive);
// then `korax fleet backup` of 16 drives on 16 paced lines against the slowest of the same
// drives' `korax backup` one at a time in the same round, with the CPU and memory of both.
// Usage: fleet_measure [RUNS]   (default 7; each of the RUNS rounds does both)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

// korax started in `dir`, its output into files there; -1 when it cannot be.
pid_t SpawnKorax(const std::filesystem::path& dir, std::vector<std::string> args) {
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
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kKorax, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The exit status of a wait's status, 128 + N for signal N.
int ExitOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// korax run to its end in `dir`, its output into files there; the time from the spawn to the
// exit, or a negative time when it failed.
double RunKorax(const std::filesystem::path& dir, std::vector<std::string> args) {
  const std::string what = args[0];
  const std::int64_t start = korax::MonotonicNowNs();
  const pid_t pid = SpawnKorax(dir, std::move(args));
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = static_cast<double>(korax::MonotonicNowNs() - start) / 1e6;
  if (ExitOf(status) != 0) {
    std::fprintf(stderr, "korax %s ended with status %d\n", what.c_str(), ExitOf(status));
    return -1;
  }
  return ms;
}

// A process's memory now, in kB (0 once it is gone): resident, and its proportional share
// (the pages it shares with others, such as the libraries', divided among them).
struct Memory {
  long rss_kb = 0;
  long pss_kb = 0;
};
Memory MemoryOf(pid_t pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Rss:", 0) == 0) m.rss_kb = std::atol(line.c_str() + 4);
    if (line.rfind("Pss:", 0) == 0) m.pss_kb = std::atol(line.c_str() + 4);
  }
  return m;
}

// The memory of a process and its children together.
Memory TreeMemory(pid_t pid) {
  Memory sum = MemoryOf(pid);
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  for (pid_t child; children >> child;) {
    const Memory m = MemoryOf(child);
    sum.rss_kb += m.rss_kb;
    sum.pss_kb += m.pss_kb;
  }
  return sum;
}

// A korax watched to its end: the time from the spawn to the exit, the CPU it and the children
// it waited for used, the peak memory of the largest of them, and the most that it and its
// children held at once (sampled every 2 ms), resident and as their proportional share.
struct Measured {
  int status = -1;
  double ms = 0;
  double cpu_ms = 0;
  double max_rss_mb = 0;
  double peak_tree_rss_mb = 0;
  double peak_tree_pss_mb = 0;
};
Measured RunMeasured(const std::filesystem::path& dir, std::vector<std::string> args) {
  Measured m;
  const std::int64_t start = korax::MonotonicNowNs();
  const pid_t pid = SpawnKorax(dir, std::move(args));
  if (pid < 0) return m;
  Memory peak;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    const Memory now = TreeMemory(pid);
    peak.rss_kb = std::max(peak.rss_kb, now.rss_kb);
    peak.pss_kb = std::max(peak.pss_kb, now.pss_kb);
    usleep(2000);
  }
  m.ms = static_cast<double>(korax::MonotonicNowNs() - start) / 1e6;
  m.status = ExitOf(status);
  const auto ms_of = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  m.cpu_ms = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
  m.max_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024;
  m.peak_tree_rss_mb = static_cast<double>(peak.rss_kb) / 1024;
  m.peak_tree_pss_mb = static_cast<double>(peak.pss_kb) / 1024;
  return m;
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

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string Spread(const std::vector<double>& v, const char* format) {
  std::array<char, 96> text{};
  const std::string f = std::string(format) + " (" + format + "-" + format + ")";
  std::snprintf(text.data(), text.size(), f.c_str(), Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  return text.data();
}

constexpr int kFleetDrives = 16;
constexpr double kFleetGoal = 1.15;

// 16 drives on 16 paced lines: each drive's korax backup alone, one after the other, then korax
// fleet backup of all 16 (their parameters, into a records directory of its own, metrics
// written, no git), and once more with git; the fleet's time over the slowest single backup's.
bool MeasureFleet(const std::filesystem::path& dir, int runs) {
  std::vector<std::unique_ptr<Drive>> drives;
  for (int i = 0; i < kFleetDrives; ++i) {
    auto drive = std::make_unique<Drive>();
    if (!drive->Start((dir / ("fleet-drive-" + std::to_string(i) + ".log")).string())) {
      std::fprintf(stderr, "cannot start paced_drive\n");
      return false;
    }
    drives.push_back(std::move(drive));
  }
  auto inventory = [&](const std::string& name, const std::string& records, bool git) {
    std::ofstream out(dir / name);
    out << "records = \"" << records << "\"\nmetrics = \"" << records
        << ".prom\"\ngit = " << (git ? "true" : "false") << "\n";
    for (int i = 0; i < kFleetDrives; ++i) {
      out << "[[drive]]\nname = \"drive" << i << "\"\nport = \"" << drives[i]->device
          << "\"\nbps = 9600\nserial = \"" << 100 + i << "\"\ntable = false\n";
    }
  };
  const std::string load_before = LoadAverage();
  std::vector<double> ratio, fleet_ms, slowest_ms, fleet_cpu, singles_cpu, tree_rss, tree_pss,
      process_mb, git_ratio;
  for (int round = 0; round < runs; ++round) {
    double slowest = 0, cpu = 0;
    for (int i = 0; i < kFleetDrives; ++i) {
      const Measured single =
          RunMeasured(dir, {"backup", "single" + std::to_string(round) + "-" + std::to_string(i),
                            "1", "--com1", drives[i]->device, "--bps", "9600"});
      if (single.status != 0) {
        std::fprintf(stderr, "korax backup ended with status %d\n", single.status);
        return false;
      }
      slowest = std::max(slowest, single.ms);
      cpu += single.cpu_ms;
    }
    const std::string round_name = "fleet" + std::to_string(round);
    inventory(round_name + ".toml", round_name, false);
    const Measured fleet = RunMeasured(dir, {"fleet", "backup", round_name + ".toml"});
    // Every drive saved for the first time: status 1.
    if (fleet.status != 1) {
      std::fprintf(stderr, "korax fleet backup ended with status %d\n", fleet.status);
      return false;
    }
    inventory(round_name + "-git.toml", round_name + "-git", true);
    const Measured with_git = RunMeasured(dir, {"fleet", "backup", round_name + "-git.toml"});
    if (with_git.status != 1) {
      std::fprintf(stderr, "korax fleet backup with git ended with status %d\n", with_git.status);
      return false;
    }
    ratio.push_back(fleet.ms / slowest);
    fleet_ms.push_back(fleet.ms);
    slowest_ms.push_back(slowest);
    fleet_cpu.push_back(fleet.cpu_ms);
    singles_cpu.push_back(cpu);
    tree_rss.push_back(fleet.peak_tree_rss_mb);
    tree_pss.push_back(fleet.peak_tree_pss_mb);
    process_mb.push_back(fleet.max_rss_mb);
    git_ratio.push_back(with_git.ms / slowest);
    std::printf(
        "fleet    round %d: %7.1f ms, slowest single %7.1f ms, ratio %.3f; with git %7.1f ms\n",
        round + 1, fleet.ms, slowest, fleet.ms / slowest, with_git.ms);
  }
  const bool ok = Median(ratio) <= kFleetGoal;
  std::printf(
      "fleet    %d drives on %d lines, %zu rounds (load average %s before, %s after):\n"
      "         fleet backup %s ms, slowest single backup %s ms\n"
      "         ratio %s, goal <= %.2f  %s\n"
      "         with git %s of the slowest single backup\n"
      "         CPU: fleet %s ms (parent and jobs), the 16 single backups %s ms\n"
      "         memory of the run's processes at once: at most %s MB resident, %s MB as\n"
      "         their proportional share; the largest process %s MB\n",
      kFleetDrives, kFleetDrives, ratio.size(), load_before.c_str(), LoadAverage().c_str(),
      Spread(fleet_ms, "%.1f").c_str(), Spread(slowest_ms, "%.1f").c_str(),
      Spread(ratio, "%.3f").c_str(), kFleetGoal, ok ? "ok" : "OVER",
      Spread(git_ratio, "%.3f").c_str(), Spread(fleet_cpu, "%.1f").c_str(),
      Spread(singles_cpu, "%.1f").c_str(), Spread(tree_rss, "%.1f").c_str(),
      Spread(tree_pss, "%.1f").c_str(), Spread(process_mb, "%.1f").c_str());
  return ok;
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
  const bool fleet_ok = MeasureFleet(dir, runs);
  return backup_ok && restore_ok && fleet_ok ? 0 : 1;
}
