// korax against the plain serial terminals picocom and tio on the same kind of line: each runs
// in a pseudo-terminal of its own, on the slave of a second pair whose master this program
// holds as the drive, all of them at the same time so that they share the machine's load.
// Figures: CPU while idle; the time from an answer's CR on the line to its text on the terminal,
// with the answer delivered in two ways (written whole in one write, and byte by byte, one byte
// every 10 bit times at 9600 bps, as a drive sends it); and CPU while the drive streams numeric
// answers at 9600 bps, with korax also in graph mode (F3, drawn as symbols), its chart read back
// at the end and compared with the one the program draws over the fakes from the same answers,
// and each answer timed to the first frame after it; every program's memory after start and
// after the stream; then korax's goals, each ok or OVER.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/vterm_harness.hpp"
#include "pty_session.hpp"
#include "support/scenes.hpp"
#include "support/scratch_dir.hpp"
#include "term/braille.hpp"
#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace {

using korax::bench::Launch;
using korax::bench::NowMs;
using korax::bench::PtySession;
using korax::bench::SampleUsage;
using korax::bench::Usage;

const char* const kKorax = KORAX_BINARY_DIR "/korax";
const char* const kFloor = KORAX_BINARY_DIR "/bench/floor_terminal";
constexpr double kIdleSeconds = 10.0;
double g_stream_seconds = 10.0;  // --stream-seconds S
// Answers per program in each answer phase (--answers N). Programs that make the same system
// calls differ by a few microseconds; a median of 300 moves by about that much from run to run,
// one of 1000 by about a third of it.
int g_answers = 1000;
constexpr double kByteMs = 10.0 / 9600.0 * 1e3;  // 10 bit times at 9600 bps
// Below these a figure is noise; ratios are taken with them as the floor.
constexpr double kCpuFloorPercent = 0.001;
constexpr double kTimeFloorMs = 0.001;

struct Program {
  const char* name;
  std::vector<std::string> args;  // "{line}" stands for the line's device
  bool graph_mode = false;        // korax in graph mode: it plots the answers, it shows no text
};

struct Figures {
  bool ran = false;
  double idle_cpu_percent = -1;
  double median_ms = -1;
  double one_cpu_median_ms = -1;  // with every program and the measuring one on a single CPU
  double byte_median_ms = -1;     // the answer byte by byte, from its CR (before it: negative)
  double stream_cpu_percent = -1;
  double stream_wakeups_per_s = -1;
  double start_rss_mb = -1;  // after start-up, on the terminal screen (korax)
  double end_rss_mb = -1;    // after the stream
};

// What the graph-mode run showed: its chart against the program's own over the same answers,
// and the time from each answer's CR to the first frame the terminal got after it.
struct GraphFigures {
  int answers = 0;
  int cells_differing = -1;  // -1: not compared
  double latency_median_ms = -1;
  double latency_p95_ms = -1;
  double latency_max_ms = -1;
};

// Graph mode's dialogue: centre 5500, 0.03 pixels a unit, one pixel an answer, so the streamed
// values 1000 to 9999 stay on the screen.
constexpr std::pair<const char*, const char*> kGraphDialogue[] = {
    {"center", "5500"}, {"number", "0.03"}, {"horizen", "1"}};

double RssMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1;
}

// The graph-mode session's terminal, fed everything it was sent, to read its chart at the end.
PtySession* g_graph_session = nullptr;
korax::e2e::VtermReader* g_graph_screen = nullptr;

// Forgets what a program wrote, once the graph session's terminal has seen it.
void Forget(PtySession& s) {
  if (&s == g_graph_session && g_graph_screen != nullptr) g_graph_screen->Feed(s.output);
  s.output.clear();
}

// Five digits, each different from the answer before, so korax's screen drawn by differences
// writes them all side by side.
std::string AnswerText(int i) {
  std::string text;
  for (int p = 0; p < 5; ++p) text.push_back(static_cast<char>('0' + (i + p) % 10));
  return text;
}

// Brings a started program to where it shows what the line brings: korax to its terminal
// screen at 9600 bps (and for graph mode on into the strip chart, kGraphDialogue), a peer to
// its "connected" notice.
bool Ready(PtySession& s, const Program& program, bool korax) {
  if (korax) {
    if (!s.PassKoraxStartUp()) {
      std::fprintf(stderr, "%s did not reach its terminal screen\n", program.name);
      return false;
    }
    if (!program.graph_mode) return true;
    s.Keys("\x1bOR");  // F3
    for (const auto& [prompt, value] : kGraphDialogue) {
      if (!s.WaitFor(prompt, 5000)) {
        std::fprintf(stderr, "%s: no \"%s\" in graph mode's dialogue\n", program.name, prompt);
        return false;
      }
      s.Keys(std::string(value) + "\r");
    }
    return true;
  }
  if (s.WaitFor(std::string(program.name) == "picocom" ? "Terminal ready" : "Connected", 5000)) {
    return true;
  }
  std::fprintf(stderr, "%s did not start:\n%s\n", program.name, s.output.c_str());
  return false;
}

// Reads what every running program wrote, for up to `ms`, and forgets it.
void DrainAll(std::vector<PtySession*>& running, double ms) {
  const double end = NowMs() + ms;
  do {
    std::vector<pollfd> fds;
    for (PtySession* s : running) fds.push_back({s->terminal, POLLIN, 0});
    poll(fds.data(), fds.size(), 5);
    for (PtySession* s : running) {
      s->Read();
      Forget(*s);
    }
  } while (NowMs() < end);
}

// How an answer reaches the line: whole in one write, or byte by byte at 9600 bps as a drive's
// UART sends it.
enum class Delivery { kOneWrite, kByteByByte };

// Sends answers to the programs in turn and returns each one's median, in ms, from the answer's
// CR on the line to its text on the terminal. Byte by byte, a program that shows every byte as
// it comes has the digits on its terminal before the CR arrives, a byte time early: its figure
// is negative.
std::vector<double> AnswerMedians(std::vector<PtySession*>& running, Delivery delivery) {
  std::vector<std::vector<double>> ms(running.size());
  for (int i = 0; i < g_answers; ++i) {
    for (std::size_t r = 0; r < running.size(); ++r) {
      const std::size_t slot = (r + static_cast<std::size_t>(i)) % running.size();
      PtySession& s = *running[slot];
      DrainAll(running, 10);
      const std::string answer = AnswerText(i);
      const std::string line = answer + "\r";
      double shown = -1;
      // Watches the terminal until `until`, or only until the answer is shown when `pacing` is
      // false; while pacing the bytes, the next one keeps its time however soon it is shown.
      const auto look = [&](double until, bool pacing) {
        while (NowMs() < until && (pacing || shown < 0)) {
          pollfd p{s.terminal, POLLIN, 0};
          const long left_ns = static_cast<long>(std::max(0.0, until - NowMs()) * 1e6);
          const timespec wait{left_ns / 1'000'000'000, left_ns % 1'000'000'000};
          if (ppoll(&p, shown < 0 ? 1 : 0, &wait, nullptr) > 0) s.Read();
          if (shown < 0 && s.output.find(answer) != std::string::npos) shown = NowMs();
        }
      };
      double sent = 0;
      if (delivery == Delivery::kOneWrite) {
        s.ToLine(line);
        sent = NowMs();
      } else {
        // Each byte on its time, the terminal watched in between.
        const double start = NowMs();
        for (std::size_t b = 0; b < line.size(); ++b) {
          look(start + static_cast<double>(b) * kByteMs, true);
          s.ToLine(line.substr(b, 1));
        }
        sent = NowMs();
      }
      look(sent + 2000, false);
      if (shown >= 0) ms[slot].push_back(shown - sent);
      s.output.clear();
    }
  }
  std::vector<double> medians;
  for (const std::vector<double>& m : ms) medians.push_back(korax::bench::Percentile(m, 0.5));
  return medians;
}

// Puts this program and every thread of the running programs on the CPUs of `set`.
bool PinAll(const std::vector<PtySession*>& running, const cpu_set_t& set) {
  bool pinned = sched_setaffinity(0, sizeof set, &set) == 0;
  for (const PtySession* s : running) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(s->pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
      pinned = sched_setaffinity(tid, sizeof set, &set) == 0 && pinned;
    }
    if (error) pinned = false;
  }
  return pinned;
}

// All programs run at once, so each figure is taken under the same load: the idle and the
// streaming seconds are shared, and the answers go to the programs in turn.
void MeasureAll(const std::vector<Program>& programs, std::vector<Figures>& figures,
                GraphFigures& graph) {
  std::vector<PtySession> sessions(programs.size());
  korax::e2e::VtermReader graph_screen(80, 25);
  std::vector<PtySession*> running;
  std::vector<std::size_t> index_of;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const bool korax = std::string(programs[i].name).rfind("korax", 0) == 0;
    std::fprintf(stderr, "starting %s ...\n", programs[i].name);
    Launch launch;
    launch.args = programs[i].args;
    launch.with_line = true;
    if (!sessions[i].Start(launch)) continue;
    if (!Ready(sessions[i], programs[i], korax)) {
      sessions[i].Stop(korax);
      continue;
    }
    figures[i].start_rss_mb = RssMb(sessions[i].pid);
    if (programs[i].graph_mode) {
      g_graph_session = &sessions[i];
      g_graph_screen = &graph_screen;
    }
    figures[i].ran = true;
    running.push_back(&sessions[i]);
    index_of.push_back(i);
  }
  DrainAll(running, 500);

  // (a) Idle: the lines silent, nothing typed.
  std::fprintf(stderr, "idle %.0f s ...\n", kIdleSeconds);
  {
    std::vector<Usage> before;
    for (PtySession* s : running) before.push_back(SampleUsage(s->pid));
    const double start = NowMs();
    DrainAll(running, kIdleSeconds * 1e3);
    const double elapsed_ms = NowMs() - start;
    for (std::size_t r = 0; r < running.size(); ++r) {
      const Usage after = SampleUsage(running[r]->pid);
      figures[index_of[r]].idle_cpu_percent =
          static_cast<double>(after.cpu_ns - before[r].cpu_ns) / (elapsed_ms * 1e6) * 100.0;
    }
  }

  // (b) Answer CR on the line to the answer's text on the terminal, the programs in turn (not
  // korax in graph mode, which plots them): written whole, then byte by byte; then whole again
  // with every program and this one on a single CPU.
  std::vector<PtySession*> showing;
  std::vector<std::size_t> showing_index;
  for (std::size_t r = 0; r < running.size(); ++r) {
    if (programs[index_of[r]].graph_mode) continue;
    showing.push_back(running[r]);
    showing_index.push_back(index_of[r]);
  }
  std::fprintf(stderr, "%d answers each, written whole ...\n", g_answers);
  std::vector<double> medians = AnswerMedians(showing, Delivery::kOneWrite);
  for (std::size_t r = 0; r < showing.size(); ++r) figures[showing_index[r]].median_ms = medians[r];
  std::fprintf(stderr, "%d answers each, byte by byte ...\n", g_answers);
  medians = AnswerMedians(showing, Delivery::kByteByByte);
  for (std::size_t r = 0; r < showing.size(); ++r) {
    figures[showing_index[r]].byte_median_ms = medians[r];
  }
  cpu_set_t all{};
  if (sched_getaffinity(0, sizeof all, &all) == 0) {
    const int cpu = sched_getcpu();
    cpu_set_t one{};
    CPU_ZERO(&one);
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    std::fprintf(stderr, "%d answers each, all on CPU %d ...\n", g_answers, cpu);
    if (PinAll(running, one)) {
      medians = AnswerMedians(showing, Delivery::kOneWrite);
      for (std::size_t r = 0; r < showing.size(); ++r) {
        figures[showing_index[r]].one_cpu_median_ms = medians[r];
      }
    }
    PinAll(running, all);
  }

  // (c) The drive streams numeric answers, one byte every 10 bit times at 9600 bps, on every
  // line at once.
  std::fprintf(stderr, "streaming %.0f s ...\n", g_stream_seconds);
  std::string stream;
  {
    DrainAll(running, 200);
    for (int i = 0; stream.size() < g_stream_seconds * 1e3 / kByteMs + 64; ++i) {
      stream += std::to_string(1000 + (i * 37) % 9000) + "\r";
    }
    std::vector<Usage> before;
    for (PtySession* s : running) before.push_back(SampleUsage(s->pid));
    std::vector<pollfd> fds;
    for (PtySession* s : running) fds.push_back({s->terminal, POLLIN, 0});
    // The graph session's answers (CR written) and frames (output after a pause of 5 ms).
    std::vector<double> answer_at;
    std::vector<double> frame_at;
    double last_output = -1e9;
    const double start = NowMs();
    std::size_t next = 0;
    while (NowMs() - start < g_stream_seconds * 1e3) {
      const double due = start + static_cast<double>(next) * kByteMs;
      const double now = NowMs();
      if (now >= due && next < stream.size()) {
        for (PtySession* s : running) {
          [[maybe_unused]] const ssize_t n = write(s->line, &stream[next], 1);
        }
        if (stream[next] == '\r') answer_at.push_back(NowMs());
        ++next;
        continue;
      }
      const timespec wait{0, static_cast<long>(std::max(0.0, due - now) * 1e6)};
      ppoll(fds.data(), fds.size(), &wait, nullptr);
      for (PtySession* s : running) {
        s->Read();
        if (s == g_graph_session && !s->output.empty()) {
          const double at = NowMs();
          if (at - last_output > 5) frame_at.push_back(at);
          last_output = at;
        }
        Forget(*s);
      }
    }
    const double elapsed_ms = NowMs() - start;
    if (g_graph_session != nullptr) {
      // A frame that starts a millisecond after the CR was drawn after korax read the answer.
      std::vector<double> latencies;
      for (const double at : answer_at) {
        const auto frame = std::lower_bound(frame_at.begin(), frame_at.end(), at + 1.0);
        if (frame != frame_at.end()) latencies.push_back(*frame - at);
      }
      graph.answers = static_cast<int>(answer_at.size());
      graph.latency_median_ms = korax::bench::Percentile(latencies, 0.5);
      graph.latency_p95_ms = korax::bench::Percentile(latencies, 0.95);
      graph.latency_max_ms = korax::bench::Percentile(latencies, 1.0);
    }
    for (std::size_t r = 0; r < running.size(); ++r) {
      const Usage after = SampleUsage(running[r]->pid);
      Figures& f = figures[index_of[r]];
      f.stream_cpu_percent =
          static_cast<double>(after.cpu_ns - before[r].cpu_ns) / (elapsed_ms * 1e6) * 100.0;
      f.stream_wakeups_per_s =
          static_cast<double>(after.wakeups - before[r].wakeups) / (elapsed_ms / 1e3);
    }
  }
  DrainAll(running, 500);
  for (std::size_t r = 0; r < running.size(); ++r) {
    figures[index_of[r]].end_rss_mb = RssMb(running[r]->pid);
  }
  if (g_graph_session != nullptr) {
    // The chart the program draws from the answers the stream completed, as braille cells;
    // the rows that differ are shown.
    std::vector<std::string> answers;
    for (std::size_t at = 0, cr; (cr = stream.find('\r', at)) != std::string::npos &&
                                 static_cast<int>(answers.size()) < graph.answers;
         at = cr + 1) {
      answers.push_back(stream.substr(at, cr - at));
    }
    std::string settings;
    for (const auto& [prompt, value] : kGraphDialogue) settings += std::string(value) + "\r";
    const std::optional<korax::GraphicsScreen> expected =
        korax::testing::ChartOf(settings, answers);
    if (expected) {
      const korax::BrailleFrame braille = korax::RenderBraille(*expected);
      graph.cells_differing = 0;
      for (int row = 1; row <= 25; ++row) {
        std::string want;
        int differing = 0;
        for (int column = 1; column <= 80; ++column) {
          const korax::BrailleCell& cell = braille.At(column, row);
          const char32_t glyph =
              cell.text ? korax::Cp437ToUnicode(cell.ch) : (cell.dots == 0 ? U' ' : cell.Braille());
          korax::AppendUtf8(glyph, want);
          if (graph_screen.Glyph(column, row) != glyph) ++differing;
        }
        if (differing > 0) {
          std::fprintf(stderr, "chart row %d, drawn:\n|%s|\nshown:\n|%s|\n", row, want.c_str(),
                       graph_screen.Row(row).c_str());
        }
        graph.cells_differing += differing;
      }
    }
  }
  for (std::size_t r = 0; r < running.size(); ++r) {
    running[r]->Stop(std::string(programs[index_of[r]].name).rfind("korax", 0) == 0);
  }
}

// How many times better korax is than the better peer (>= 1: at least as good), for a figure
// where less is better.
double Ratio(double korax, double best_peer, double floor) {
  return std::max(best_peer, floor) / std::max(korax, floor);
}

const Figures* FiguresOf(const std::vector<Program>& programs, const std::vector<Figures>& figures,
                         const std::string& name) {
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].name == name && figures[i].ran) return &figures[i];
  }
  return nullptr;
}

// The goals korax is held to: an answer within a millisecond and not much behind the floor,
// no CPU while idle, and no more CPU than picocom while the line streams.
void PrintGoals(const Figures& k, const Figures* floor, const Figures* picocom,
                const Figures* graph, const GraphFigures& g) {
  constexpr double kAnswerLimitMs = 1.0;
  constexpr double kFloorFactor = 1.5;
  const auto goal = [](const char* what, const std::string& figure, bool ok) {
    std::printf("  %-34s %-20s %s\n", what, figure.c_str(), ok ? "ok" : "OVER");
  };
  char figure[64];
  std::printf("korax's goals\n");
  std::snprintf(figure, sizeof figure, "%.4f ms", k.median_ms);
  goal("answer median <= 1 ms", figure, k.median_ms <= kAnswerLimitMs);
  if (floor != nullptr) {
    const double factor =
        std::max(k.median_ms, kTimeFloorMs) / std::max(floor->median_ms, kTimeFloorMs);
    std::snprintf(figure, sizeof figure, "%.2f x", factor);
    goal("answer median <= 1.5 x the floor's", figure, factor <= kFloorFactor);
  }
  std::snprintf(figure, sizeof figure, "%.4f %%", k.idle_cpu_percent);
  goal("idle CPU 0 (below 0.001 %)", figure, k.idle_cpu_percent < kCpuFloorPercent);
  if (picocom != nullptr) {
    std::snprintf(figure, sizeof figure, "%.3f / %.3f %%", k.stream_cpu_percent,
                  picocom->stream_cpu_percent);
    goal("stream CPU <= picocom's", figure, k.stream_cpu_percent <= picocom->stream_cpu_percent);
  }
  constexpr double kRssLimitMb = 5.5;
  constexpr double kRssGrowthMb = 0.1;  // flat: within a few pages
  std::snprintf(figure, sizeof figure, "%.2f MB", k.start_rss_mb);
  goal("RSS after start <= 5.5 MB", figure, k.start_rss_mb > 0 && k.start_rss_mb <= kRssLimitMb);
  std::snprintf(figure, sizeof figure, "%+.2f MB", k.end_rss_mb - k.start_rss_mb);
  goal("RSS flat over the stream", figure, k.end_rss_mb - k.start_rss_mb <= kRssGrowthMb);
  if (graph == nullptr) return;
  if (picocom != nullptr) {
    std::snprintf(figure, sizeof figure, "%.3f / %.3f %%", graph->stream_cpu_percent,
                  picocom->stream_cpu_percent);
    goal("graph stream CPU <= picocom's", figure,
         graph->stream_cpu_percent <= picocom->stream_cpu_percent);
  }
  std::snprintf(figure, sizeof figure, "%d answers, %d cells off", g.answers, g.cells_differing);
  goal("every answer plotted", figure, g.cells_differing == 0);
  constexpr double kPointLimitMs = 50.0;
  std::snprintf(figure, sizeof figure, "%.1f ms (median %.1f)", g.latency_max_ms,
                g.latency_median_ms);
  goal("a point shown <= 50 ms after it", figure,
       g.latency_max_ms >= 0 && g.latency_max_ms <= kPointLimitMs);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // korax with its line log is measured too, to show what the log costs; it is not a peer.
  const korax::testing::ScratchDir scratch("korax-peers");
  const std::string log_path = (scratch.path() / "line.log").string();
  std::vector<Program> programs = {
      {"korax", {kKorax, "--com1", "{line}"}},
      {"picocom", {"picocom", "-b", "9600", "{line}"}},
      {"tio", {"tio", "-b", "9600", "{line}"}},
      {"korax+log", {kKorax, "--com1", "{line}", "--log", log_path}},
      // Not a peer either: epoll, read, write and nothing else, the floor for every program.
      {"floor", {kFloor, "{line}"}},
      // korax in graph mode, drawing the strip chart as symbols: its CPU while the line streams.
      {"korax F3", {kKorax, "--com1", "{line}"}, true},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--with-paused-floor") {
      // The floor once more with a short sleep after each write: how much of an answer's time
      // the measured program's way of sleeping decides on this machine, whatever it does.
      programs.push_back({"floor+50us", {kFloor, "--pause-after-write-us", "50", "{line}"}});
    } else if (arg == "--answers" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      g_answers = std::atoi(argv[++i]);
    } else if (arg == "--stream-seconds" && i + 1 < argc && std::atof(argv[i + 1]) > 0) {
      g_stream_seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: peers_measure [--with-paused-floor] [--answers N] "
                   "[--stream-seconds S]\n");
      return 2;
    }
  }
  constexpr std::size_t kPeersEnd = 3;  // programs[1] up to here are the peers
  std::vector<Figures> figures(programs.size());
  GraphFigures chart;
  MeasureAll(programs, figures, chart);

  std::printf(
      "All at once, each on its own pty line at 9600 bps in an 80x25 pseudo-terminal "
      "(TERM=xterm-256color); %d answers each, in turn, from the answer's CR on the line to its "
      "text on the terminal: written whole in one write, and byte by byte at 9600 bps (a "
      "terminal that shows each byte has the text before the CR: negative)\n",
      g_answers);
  std::printf("%-10s %11s %14s %14s %14s %13s %17s %7s %7s\n", "program", "idle CPU %",
              "answer ms,", "answer ms,", "one-CPU ms,", "stream CPU %", "stream wakeups/s",
              "RSS MB", "RSS MB");
  std::printf("%-10s %11s %14s %14s %14s %13s %17s %7s %7s\n", "", "", "one write", "byte by byte",
              "one write", "", "", "start", "after");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Figures& f = figures[i];
    if (!f.ran) {
      std::printf("%-10s %14s\n", programs[i].name, "(did not run)");
      continue;
    }
    if (programs[i].graph_mode) {
      std::printf("%-10s %11.4f %14s %14s %14s %13.3f %17.0f %7.2f %7.2f\n", programs[i].name,
                  f.idle_cpu_percent, "-", "-", "-", f.stream_cpu_percent, f.stream_wakeups_per_s,
                  f.start_rss_mb, f.end_rss_mb);
      continue;
    }
    std::printf("%-10s %11.4f %14.4f %14.4f %14.4f %13.3f %17.0f %7.2f %7.2f\n", programs[i].name,
                f.idle_cpu_percent, f.median_ms, f.byte_median_ms, f.one_cpu_median_ms,
                f.stream_cpu_percent, f.stream_wakeups_per_s, f.start_rss_mb, f.end_rss_mb);
  }
  if (chart.answers > 0) {
    std::printf(
        "korax F3: %d answers streamed, chart read back: %d cells differ from the program's own; "
        "answer to its frame: median %.1f ms, 95th %.1f ms, max %.1f ms\n",
        chart.answers, chart.cells_differing, chart.latency_median_ms, chart.latency_p95_ms,
        chart.latency_max_ms);
  }
  if (!figures[0].ran) return 1;
  PrintGoals(figures[0], FiguresOf(programs, figures, "floor"),
             FiguresOf(programs, figures, "picocom"), FiguresOf(programs, figures, "korax F3"),
             chart);
  std::optional<Figures> best;
  for (std::size_t i = 1; i < kPeersEnd; ++i) {
    const Figures& f = figures[i];
    if (!f.ran) continue;
    if (!best) {
      best = f;
      continue;
    }
    best->idle_cpu_percent = std::min(best->idle_cpu_percent, f.idle_cpu_percent);
    best->median_ms = std::min(best->median_ms, f.median_ms);
    best->one_cpu_median_ms = std::min(best->one_cpu_median_ms, f.one_cpu_median_ms);
    best->byte_median_ms = std::min(best->byte_median_ms, f.byte_median_ms);
    best->stream_cpu_percent = std::min(best->stream_cpu_percent, f.stream_cpu_percent);
  }
  if (!best) {
    std::printf("no peer ran: install picocom and tio (bench/peers does)\n");
    return 1;
  }
  const Figures& k = figures[0];
  std::printf("korax vs the better peer (>= 1: korax at least as good)\n");
  std::printf("  idle CPU           %8.2f\n",
              Ratio(k.idle_cpu_percent, best->idle_cpu_percent, kCpuFloorPercent));
  std::printf("  answer median      %8.2f\n", Ratio(k.median_ms, best->median_ms, kTimeFloorMs));
  std::printf("  stream CPU         %8.2f\n",
              Ratio(k.stream_cpu_percent, best->stream_cpu_percent, kCpuFloorPercent));
  // Not one of the three: on one CPU nothing waits for another CPU to wake, so this shows each
  // program's own work on the way from the line to the terminal.
  if (k.one_cpu_median_ms > 0 && best->one_cpu_median_ms > 0) {
    std::printf("  (answer median, all on one CPU %8.2f)\n",
                Ratio(k.one_cpu_median_ms, best->one_cpu_median_ms, kTimeFloorMs));
  }
  // Byte by byte korax shows the answer at its CR, a terminal that shows every byte shows the
  // digits as they come: about one byte time (1.04 ms) apart at best. The floor waits for the CR
  // as korax does.
  std::printf("answer byte by byte: korax - the better peer %+.4f ms (one byte time: %.4f ms)\n",
              k.byte_median_ms - best->byte_median_ms, kByteMs);
  if (const Figures* floor = FiguresOf(programs, figures, "floor"); floor != nullptr) {
    std::printf("answer byte by byte: korax - the floor        %+.4f ms\n",
                k.byte_median_ms - floor->byte_median_ms);
  }
  const Figures* graph = FiguresOf(programs, figures, "korax F3");
  const Figures* picocom = FiguresOf(programs, figures, "picocom");
  if (graph != nullptr && picocom != nullptr) {
    std::printf(
        "graph mode (F3, symbols) vs picocom on the same stream: CPU %.3f %% against %.3f "
        "%%, ratio %.2f (>= 1: korax uses no more)\n",
        graph->stream_cpu_percent, picocom->stream_cpu_percent,
        Ratio(graph->stream_cpu_percent, picocom->stream_cpu_percent, kCpuFloorPercent));
  }
  return 0;
}
