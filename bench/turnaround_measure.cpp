// Whole-process figures for the real korax on a line this program plays the drive on: time from
// an answer's CR on the line to its text on korax's terminal (with and without --log), bytes
// written to the terminal per typed character, and CPU used while the line is silent.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kKorax = KORAX_BINARY_DIR "/korax";
constexpr int kAnswers = 200;
constexpr int kTypedCharacters = 10;
constexpr double kIdleSeconds = 10.0;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// CPU time of every thread of a process, in nanoseconds, from the scheduler's own count.
long long CpuNs(pid_t pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    long long ns = 0;
    if (std::ifstream in(task.path() / "schedstat"); in >> ns) total += ns;
  }
  return total;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t i = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  return values[i];
}

// korax in a pseudo-terminal of 80 x 25, its COM1 the slave of a second pair whose master we
// hold: we are the drive.
struct Session {
  pid_t pid = -1;
  int terminal = -1;  // korax's terminal, our end
  int line = -1;      // the line, the drive's end
  int line_slave = -1;

  bool Start(const std::vector<std::string>& extra_args) {
    char slave_name[128] = {};
    if (openpty(&line, &line_slave, slave_name, nullptr, nullptr) != 0) return false;
    termios raw{};
    tcgetattr(line, &raw);
    cfmakeraw(&raw);
    tcsetattr(line, TCSANOW, &raw);
    fcntl(line, F_SETFL, fcntl(line, F_GETFL) | O_NONBLOCK);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("KORAX_GRAPHICS", "symbols", 1);
      std::vector<std::string> args{kKorax, "--com1", slave_name};
      args.insert(args.end(), extra_args.begin(), extra_args.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kKorax, argv.data());
      _exit(127);
    }
    fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // What korax writes, until `quiet_ms` without a byte or `limit_ms` in all.
  std::string ReadUntilQuiet(double quiet_ms, double limit_ms) {
    std::string got;
    const double start = NowMs();
    double last = start;
    while (NowMs() - start < limit_ms && NowMs() - last < quiet_ms) {
      DrainLine();
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buf[8192];
      const ssize_t n = read(terminal, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      last = NowMs();
    }
    return got;
  }

  // Reads until `text` appears in korax's output; the time it appeared, or -1.
  double WaitForOutput(const std::string& text, double limit_ms) {
    std::string got;
    const double start = NowMs();
    while (NowMs() - start < limit_ms) {
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[8192];
      const ssize_t n = read(terminal, buf, sizeof buf);
      if (n <= 0) continue;
      got.append(buf, static_cast<std::size_t>(n));
      if (got.find(text) != std::string::npos) return NowMs();
    }
    return -1;
  }

  // What korax sends to the drive is read and dropped.
  void DrainLine() const {
    char buf[512];
    while (read(line, buf, sizeof buf) > 0) {
    }
  }

  void Keys(const std::string& keys) const {
    [[maybe_unused]] const ssize_t n = write(terminal, keys.data(), keys.size());
  }

  bool PassStartUp() {
    if (ReadUntilQuiet(300, 5000).empty()) return false;  // the title screen
    Keys("\r");
    ReadUntilQuiet(200, 3000);
    Keys("\r");  // COM1
    ReadUntilQuiet(200, 3000);
    Keys("2");  // 9600 bps
    return ReadUntilQuiet(300, 5000).find("Answer") != std::string::npos;
  }

  int Stop() {
    Keys("\x1bOP");  // F1
    int status = 0;
    const double end_by = NowMs() + 3000;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() < end_by) {
      ReadUntilQuiet(20, 20);
    }
    if (done == 0) {
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
    }
    close(terminal);
    close(line);
    close(line_slave);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// Five digits, every one different from the answer before, so a screen drawn by differences
// still writes them all, side by side.
std::string AnswerText(int i) {
  std::string text;
  for (int p = 0; p < 5; ++p) text.push_back(static_cast<char>('0' + (i + p) % 10));
  return text;
}

// Answer turnaround in ms: median and 95th percentile.
std::vector<double> Turnarounds(Session& s, int count) {
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const std::string answer = AnswerText(i);
    const std::string bytes = answer + "\r";
    s.ReadUntilQuiet(10, 50);
    [[maybe_unused]] const ssize_t n = write(s.line, bytes.data(), bytes.size());
    const double sent = NowMs();
    const double shown = s.WaitForOutput(answer, 2000);
    if (shown >= 0) ms.push_back(shown - sent);
  }
  return ms;
}

void Report(const char* what, double value, const char* unit, double goal) {
  std::printf("%-52s %10.3f %-3s (goal <= %g %s) %s\n", what, value, unit, goal, unit,
              value <= goal ? "ok" : "OVER");
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  const std::string log_path = (std::filesystem::temp_directory_path() /
                                ("korax-turnaround-" + std::to_string(getpid()) + ".log"))
                                   .string();
  std::printf("korax --com1 <pty> at 9600 bps in an 80x25 pseudo-terminal (TERM=xterm-256color)\n");
  for (bool with_log : {false, true}) {
    Session s;
    std::vector<std::string> args;
    if (with_log) args = {"--log", log_path};
    if (!s.Start(args) || !s.PassStartUp()) {
      std::fprintf(stderr, "korax did not reach its terminal screen\n");
      return 1;
    }
    const std::vector<double> ms = Turnarounds(s, kAnswers);
    const char* label = with_log ? " (--log)" : "";
    std::printf("answers shown: %zu of %d%s\n", ms.size(), kAnswers, label);
    Report((std::string("answer CR to text on the terminal, median") + label).c_str(),
           Percentile(ms, 0.5), "ms", 1.0);
    Report((std::string("answer CR to text on the terminal, 95th percentile") + label).c_str(),
           Percentile(ms, 0.95), "ms", 5.0);

    if (!with_log) {
      // Typed characters: the first clears the command line, so it is counted on its own.
      s.ReadUntilQuiet(300, 2000);
      s.Keys("a");
      const std::size_t first = s.ReadUntilQuiet(200, 2000).size();
      std::size_t most = 0, total = 0;
      for (int i = 1; i < kTypedCharacters; ++i) {
        s.Keys(std::string(1, static_cast<char>('a' + i)));
        const std::size_t bytes = s.ReadUntilQuiet(200, 2000).size();
        most = std::max(most, bytes);
        total += bytes;
      }
      std::printf("%-52s %10zu B\n", "bytes for the first typed character (clears the line)",
                  first);
      Report("bytes per further typed character, most", static_cast<double>(most), "B", 32);
      Report("bytes per further typed character, mean",
             static_cast<double>(total) / (kTypedCharacters - 1), "B", 32);
      s.Keys("\r");
    }

    s.ReadUntilQuiet(500, 3000);
    const long long before = CpuNs(s.pid);
    const double idle_start = NowMs();
    s.ReadUntilQuiet(kIdleSeconds * 1e3 + 1000, kIdleSeconds * 1e3);
    const double idle_ms = NowMs() - idle_start;
    const long long after = CpuNs(s.pid);
    Report((std::string("idle CPU over 10 s, % of one core") + label).c_str(),
           static_cast<double>(after - before) / (idle_ms * 1e6) * 100.0, "%", 0.05);
    const int status = s.Stop();
    if (status != 0) std::printf("korax ended with status %d after F1\n", status);
  }
  std::error_code ignored;
  const auto log_size = std::filesystem::file_size(log_path, ignored);
  std::printf("line log written: %llu bytes\n", static_cast<unsigned long long>(log_size));
  std::filesystem::remove(log_path, ignored);
  return 0;
}
