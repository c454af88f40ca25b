// korax's two line tools at 9600 bps on a real pseudo-terminal, against a drive that takes and
// sends every byte at the line's rate (paced_drive), and side by side with floor_exchange doing
// the same exchange by the same transmitter rule on a line of its own, at the same time: the F7
// read of all 64 parameters against its wire time, and the line use of an F6 transfer of a
// 2,000-line file (the bytes' wire time over the time from the first byte's start to the last
// byte's end), both taken from the drive's own times of each line; and the CPU both programs
// use during the transfer. Medians and spreads over several runs.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.hpp"
#include "support/scratch_dir.hpp"

namespace {

using korax::bench::Launch;
using korax::bench::NowMs;
using korax::bench::PtySession;
using korax::bench::SampleUsage;

const char* const kKorax = KORAX_BINARY_DIR "/korax";
const char* const kPacedDrive = KORAX_BINARY_DIR "/bench/paced_drive";
const char* const kFloor = KORAX_BINARY_DIR "/bench/floor_exchange";
constexpr double kByteNs = 10e9 / 9600;
constexpr int kFileLines = 2000;
constexpr double kScreenLimitMs = 10000;
// The goals: F7 within 0.5 % of the floor; F6 line use at least 0.995 and within 0.3 % of the
// floor's, at no more than 1.3 times its CPU.
constexpr double kReadGoal = 1.005;
constexpr double kUseGoal = 0.995;
constexpr double kUseOfFloorGoal = 0.997;
constexpr double kCpuGoal = 1.3;

// A child process: started with its arguments, ended (SIGTERM) with the object.
struct Child {
  pid_t pid = -1;
  bool Start(const std::vector<std::string>& args, int stdout_fd = -1,
             const std::string& directory = {}) {
    pid = fork();
    if (pid == 0) {
      if (stdout_fd >= 0) dup2(stdout_fd, STDOUT_FILENO);
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid > 0;
  }
  // Waits for its end; its CPU time in ms, or -1 when it failed.
  double Wait() {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const auto ms = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// A paced drive in the background, logging to `log`; its first stdout line is the device.
struct PacedDrive {
  Child child;
  std::string device, log;
  bool Start(const std::string& log_path) {
    log = log_path;
    int out[2];
    if (pipe(out) != 0) return false;
    if (!child.Start({kPacedDrive, "--bps", "9600", "--log", log}, out[1])) return false;
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') device.push_back(c);
    close(out[0]);
    return !device.empty();
  }
};

// A line as the drive's log has it: received ('<') or sent ('>'), its first byte's start and
// its CR's end on the wire (ns).
struct WireLine {
  char direction;
  double start, end;
  std::string text;
};

std::vector<WireLine> ReadLog(const std::string& path) {
  std::vector<WireLine> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    WireLine w{};
    if (!(fields >> w.direction >> w.start >> w.end)) continue;
    std::getline(fields, w.text);
    if (!w.text.empty() && w.text[0] == ' ') w.text.erase(0, 1);
    lines.push_back(w);
  }
  return lines;
}

// The F7 read that starts at the log's line `from`: "#00" to the answer of "#63". Its time on
// the line and its bytes' wire time, in ms; false when it is not all there.
bool ReadFigures(const std::vector<WireLine>& log, std::size_t from, double* took_ms,
                 double* wire_ms) {
  std::size_t i = from;
  double start = -1, end = -1, bytes = 0;
  for (int n = 0; n < 64; ++n) {
    const std::string command = "#" + std::string(1, '0' + n / 10) + std::string(1, '0' + n % 10);
    while (i < log.size() && !(log[i].direction == '<' && log[i].text == command)) ++i;
    if (i >= log.size()) return false;
    if (n == 0) start = log[i].start;
    bytes += log[i].text.size() + 1;
    while (i < log.size() && log[i].direction != '>') ++i;
    if (i >= log.size()) return false;
    bytes += log[i].text.size() + 1;
    end = log[i].end;
  }
  *took_ms = (end - start) / 1e6;
  *wire_ms = bytes * kByteNs / 1e6;
  return true;
}

std::string FileLine(int i) {
  char line[32];
  std::snprintf(line, sizeof line, "#%02d=%d", i % 64, 10000 + i);
  return line;
}

// The file's lines as the drive received them from the log's line `from`: line use from the
// first line's first byte to the last line's CR, once all of them are there in order (the
// drive's answers between them are not counted); -1 until then. `got`: how many are there.
double LineUse(const std::vector<WireLine>& log, std::size_t from, int* got) {
  *got = 0;
  double bytes = 0, start = 0;
  for (std::size_t j = from; j < log.size() && *got < kFileLines; ++j) {
    if (log[j].direction != '<') continue;
    if (log[j].text != FileLine(*got)) {
      if (*got > 0) break;  // a line lost or changed on the way
      continue;             // what came before the file
    }
    if (*got == 0) start = log[j].start;
    bytes += static_cast<double>(log[j].text.size() + 1);
    if (++*got == kFileLines) return bytes * kByteNs / (log[j].end - start);
  }
  return -1;
}

double Median(const std::vector<double>& v) { return korax::bench::Percentile(v, 0.5); }

// "median (min-max)", each figure in `format`.
std::string Spread(const std::vector<double>& v, const char* format) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const std::string spread = std::string(format) + " (" + format + "-" + format + ")";
  char text[96];
  std::snprintf(text, sizeof text, spread.c_str(), Median(v), *lo, *hi);
  return text;
}

// Whether korax's terminal shows `text` within the limit; says so when it does not. Texts with
// no blank the painter could step over (it moves the cursor over cells that are blank already).
bool Shows(PtySession& korax, const char* text) {
  if (korax.WaitFor(text, kScreenLimitMs)) return true;
  std::fprintf(stderr, "korax did not show \"%s\"\n", text);
  return false;
}

bool Goal(const char* what, const std::string& figure, bool ok) {
  std::printf("  %-46s %-34s %s\n", what, figure.c_str(), ok ? "ok" : "OVER");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0 && std::atoi(argv[2]) > 0) {
    runs = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: line_use_measure [--runs N]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const korax::testing::ScratchDir scratch("korax-line-use");
  const std::filesystem::path& dir = scratch.path();
  std::string file;
  for (int i = 0; i < kFileLines; ++i) file += FileLine(i) + "\r\n";
  const std::string file_path = scratch.Write("load.txt", file);

  PacedDrive korax_drive, floor_drive;
  if (!korax_drive.Start(scratch.Path("korax-drive.log")) ||
      !floor_drive.Start(scratch.Path("floor-drive.log"))) {
    std::fprintf(stderr, "cannot start paced_drive\n");
    return 1;
  }
  PtySession korax;
  Launch launch;
  launch.directory = dir.string();
  launch.args = {kKorax, "--com1", korax_drive.device};
  if (!korax.Start(launch) || !korax.PassKoraxStartUp()) {
    std::fprintf(stderr, "korax did not start\n");
    return 1;
  }

  std::printf(
      "korax and floor_exchange at 9600 bps, each on its own line to a paced drive, at the same "
      "time; %d runs\n",
      runs);
  std::printf("%-4s %14s %14s %12s   %12s %12s %12s   %16s\n", "run", "F7 korax/wire", "floor/wire",
              "korax/floor", "F6 use korax", "floor", "korax/floor", "F6 CPU ms k / f");
  std::vector<double> read_k, read_f, read_kf, use_k, use_f, use_kf, cpu_kf;
  for (int run = 1; run <= runs; ++run) {
    // F7: the "1" at the menu and the floor's read at the same moment.
    korax.output.clear();
    korax.Keys("\x1b[18~");
    if (!Shows(korax, "telk")) return 1;
    std::size_t korax_from = ReadLog(korax_drive.log).size();
    std::size_t floor_from = ReadLog(floor_drive.log).size();
    korax.output.clear();
    korax.Keys("1");
    Child floor;
    floor.Start({kFloor, floor_drive.device, "read"});
    const bool korax_read = Shows(korax, "KORAX mode");
    const bool floor_read = floor.Wait() >= 0;
    if (!korax_read || !floor_read) {
      std::fprintf(stderr, "run %d: the F7 read did not end\n", run);
      return 1;
    }
    double k_ms = 0, k_wire = 0, f_ms = 0, f_wire = 0;
    if (!ReadFigures(ReadLog(korax_drive.log), korax_from, &k_ms, &k_wire) ||
        !ReadFigures(ReadLog(floor_drive.log), floor_from, &f_ms, &f_wire)) {
      std::fprintf(stderr, "run %d: the drive did not see the whole read\n", run);
      return 1;
    }
    korax.output.clear();
    korax.Keys("\x1bOP");  // leave the editor
    if (!Shows(korax, "Command :")) return 1;

    // F6: Enter on the file name and the floor's send at the same moment.
    korax.output.clear();
    korax.Keys("\x1b[17~");
    if (!Shows(korax, "filename:")) return 1;
    korax.Keys("load.txt");
    korax.ReadUntilQuiet(100, 1000);
    korax_from = ReadLog(korax_drive.log).size();
    floor_from = ReadLog(floor_drive.log).size();
    const korax::bench::Usage before = SampleUsage(korax.pid);
    korax.Keys("\r");
    floor.Start({kFloor, floor_drive.device, "send", file_path});
    const double floor_cpu_ms = floor.Wait();
    // Both drives log a line once its CR has arrived, which can be a little after the floor
    // ended (its last byte still on the wire) or korax's screen said it.
    double k_use = -1, f_use = -1;
    int k_got = 0, f_got = 0;
    for (const double start = NowMs(); NowMs() - start < 60000; korax.ReadUntilQuiet(100, 100)) {
      if (k_use < 0) k_use = LineUse(ReadLog(korax_drive.log), korax_from, &k_got);
      if (f_use < 0) f_use = LineUse(ReadLog(floor_drive.log), floor_from, &f_got);
      if (k_use > 0 && f_use > 0) break;
    }
    const double korax_cpu_ms =
        static_cast<double>(SampleUsage(korax.pid).cpu_ns - before.cpu_ns) / 1e6;
    if (k_use < 0 || f_use < 0 || floor_cpu_ms < 0) {
      std::fprintf(stderr,
                   "run %d: the drives got %d (korax) and %d (floor) of the file's %d lines in "
                   "order%s\n",
                   run, k_got, f_got, kFileLines, floor_cpu_ms < 0 ? "; the floor failed" : "");
      return 1;
    }
    korax.ReadUntilQuiet(200, kScreenLimitMs);  // back on the terminal screen

    read_k.push_back(k_ms / k_wire);
    read_f.push_back(f_ms / f_wire);
    read_kf.push_back(k_ms / f_ms);
    use_k.push_back(k_use);
    use_f.push_back(f_use);
    use_kf.push_back(k_use / f_use);
    cpu_kf.push_back(korax_cpu_ms / floor_cpu_ms);
    std::printf("%-4d %14.4f %14.4f %12.4f   %12.4f %12.4f %12.4f   %8.0f / %5.0f\n", run,
                read_k.back(), read_f.back(), read_kf.back(), k_use, f_use, use_kf.back(),
                korax_cpu_ms, floor_cpu_ms);
  }
  korax.Stop(true);

  std::printf("medians (min-max) over %d runs\n", runs);
  std::printf("  F7 read of 64 parameters, time over wire time: korax %s, floor %s\n",
              Spread(read_k, "%.4f").c_str(), Spread(read_f, "%.4f").c_str());
  std::printf("  F6 transfer of %d lines, line use:             korax %s, floor %s\n", kFileLines,
              Spread(use_k, "%.4f").c_str(), Spread(use_f, "%.4f").c_str());
  std::printf("korax's goals\n");
  bool ok =
      Goal("F7 read <= 1.005 x the floor's", Spread(read_kf, "%.4f"), Median(read_kf) <= kReadGoal);
  ok = Goal("F6 line use >= 0.995", Spread(use_k, "%.4f"), Median(use_k) >= kUseGoal) && ok;
  ok = Goal("F6 line use within 0.3 % of the floor's", Spread(use_kf, "%.4f"),
            Median(use_kf) >= kUseOfFloorGoal) &&
       ok;
  ok =
      Goal("F6 CPU <= 1.3 x the floor's", Spread(cpu_kf, "%.2f"), Median(cpu_kf) <= kCpuGoal) && ok;
  return ok ? 0 : 1;
}
