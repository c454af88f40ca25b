// Whole-process figures for the real korax on a line this program plays the drive on: time from
// an answer's CR on the line to its text on korax's terminal (with and without --log), bytes
// written to the terminal per typed character, and CPU used while the line is silent.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_session.hpp"
#include "support/scratch_dir.hpp"

namespace {

using korax::bench::Launch;
using korax::bench::NowMs;
using korax::bench::Percentile;
using korax::bench::PtySession;
using korax::bench::SampleUsage;

const char* const kKorax = KORAX_BINARY_DIR "/korax";
constexpr int kAnswers = 200;
constexpr int kTypedCharacters = 10;
constexpr double kIdleSeconds = 10.0;

// The time `text` appears in what korax wrote since the output was cleared, or -1 after
// `limit_ms`.
double WaitForOutput(PtySession& s, const std::string& text, double limit_ms) {
  return s.WaitFor(text, limit_ms) ? NowMs() : -1;
}

// Five digits, every one different from the answer before, so a screen drawn by differences
// still writes them all, side by side.
std::string AnswerText(int i) {
  std::string text;
  for (int p = 0; p < 5; ++p) text.push_back(static_cast<char>('0' + (i + p) % 10));
  return text;
}

// Answer turnaround in ms: median and 95th percentile.
std::vector<double> Turnarounds(PtySession& s, int count) {
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const std::string answer = AnswerText(i);
    s.ReadUntilQuiet(10, 50);
    s.output.clear();
    s.ToLine(answer + "\r");
    const double sent = NowMs();
    const double shown = WaitForOutput(s, answer, 2000);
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
  const korax::testing::ScratchDir scratch("korax-turnaround");
  const std::string log_path = (scratch.path() / "line.log").string();
  std::printf("korax --com1 <pty> at 9600 bps in an 80x25 pseudo-terminal (TERM=xterm-256color)\n");
  for (bool with_log : {false, true}) {
    PtySession s;
    Launch launch;
    launch.args = {kKorax, "--com1", "{line}"};
    launch.with_line = true;
    if (with_log) launch.args.insert(launch.args.end(), {"--log", log_path});
    if (!s.Start(launch) || !s.PassKoraxStartUp()) {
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
    const long long before = SampleUsage(s.pid).cpu_ns;
    const double idle_start = NowMs();
    s.ReadUntilQuiet(kIdleSeconds * 1e3 + 1000, kIdleSeconds * 1e3);
    const double idle_ms = NowMs() - idle_start;
    const long long after = SampleUsage(s.pid).cpu_ns;
    Report((std::string("idle CPU over 10 s, % of one core") + label).c_str(),
           static_cast<double>(after - before) / (idle_ms * 1e6) * 100.0, "%", 0.05);
    const int status = s.Stop(true);
    if (status != 0) std::printf("korax ended with status %d after F1\n", status);
  }
  std::error_code ignored;
  const auto log_size = std::filesystem::file_size(log_path, ignored);
  std::printf("line log written: %llu bytes\n", static_cast<unsigned long long>(log_size));
  return 0;
}
