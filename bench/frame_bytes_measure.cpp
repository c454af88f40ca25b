// Bytes the real korax writes for its big screens, against a plain encoder of the same change,
// on a terminal that erases in the current background (xterm-256color: bce, ech, el, ed) and
// on one that does not (screen-256color: no bce, no ech).
//
// `korax --simulate` runs in an 80 x 25 pseudo-terminal whose output a libvterm screen reads.
// Each step is a key and what korax writes until it has been quiet: the terminal screen after
// the bit-rate prompt, a typed character and its line sent ("BH": both ends to 9600 bps), the help
// box (F4) and its closing, the F7 menu and the F7 page after all 64 parameters were read (the
// frames shown while reading included). The plain encoder is the floor a simple full-cell painter
// reaches for the same change of the screen: for each row with a cell that looks different, one
// cursor move to the first such cell, then every cell up to the last written in its own colours,
// one SGR (worded as korax's painter words them) at each change of colours; then the cursor put in
// place.
//
// Usage: frame_bytes_measure [--runs N] [--korax PATH]. Prints the median of N runs (5) and
// their range for each figure; goal: korax <= 1.25 x the plain encoder for the terminal
// screen, the help box and the F7 page; one byte for the typed character.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/vterm_harness.hpp"
#include "pty_session.hpp"
#include "term/colour_mapping.hpp"
#include "term/utf8.hpp"

namespace {

using korax::bench::Launch;
using korax::bench::PtySession;

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr double kQuietMs = 300;
constexpr double kLimitMs = 15000;

struct ScreenCell {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
};
struct Screen {
  std::vector<ScreenCell> cells = std::vector<ScreenCell>(kColumns * kRows);
  std::pair<int, int> cursor{1, 1};
  const ScreenCell& at(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
};

Screen Snapshot(const korax::e2e::VtermReader& vt) {
  Screen s;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      s.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] = {
          vt.Glyph(column, row), vt.Foreground(column, row).index,
          vt.Background(column, row).index};
    }
  }
  s.cursor = vt.Cursor();
  return s;
}

// What the user sees differs: the glyph, the background, or the foreground of a glyph that
// shows one.
bool LooksDifferent(const ScreenCell& a, const ScreenCell& b) {
  return a.ch != b.ch || a.bg != b.bg || (a.ch != U' ' && a.fg != b.fg);
}

void AppendCursorMove(int column, int row, std::string& out) {
  out += "\x1b[" + std::to_string(row);
  if (column > 1) out += ";" + std::to_string(column);
  out += "H";
}

std::size_t PlainEncoderBytes(const Screen& before, const Screen& after) {
  std::string out;
  std::optional<korax::TerminalColours> pen;
  for (int row = 1; row <= kRows; ++row) {
    int first = 0;
    int last = 0;
    for (int column = 1; column <= kColumns; ++column) {
      if (!LooksDifferent(before.at(column, row), after.at(column, row))) continue;
      if (first == 0) first = column;
      last = column;
    }
    if (first == 0) continue;
    AppendCursorMove(first, row, out);
    for (int column = first; column <= last; ++column) {
      const ScreenCell& cell = after.at(column, row);
      korax::TerminalColours colours{cell.fg, cell.bg, false};
      // A blank shows no foreground (nor does the screen tell the one it was meant to have).
      if (cell.ch == U' ' && pen) colours.fg = pen->fg;
      korax::AppendSgr(korax::ColourDepth::k256, pen, colours, out);
      pen = colours;
      korax::AppendUtf8(cell.ch, out);
    }
  }
  AppendCursorMove(after.cursor.first, after.cursor.second, out);
  return out.size();
}

struct Step {
  const char* name;
  const char* keys;
  const char* shown;  // text korax writes once the step is done; null: none awaited
  bool has_goal;      // against the plain encoder
};

// From the bit-rate prompt on; the steps before it only bring korax there.
const Step kSteps[] = {
    {"terminal screen", "\r", "Answer", true},  // 1200 bps, where the simulated drive starts
    {"typed character", "B", nullptr, false},
    {"line sent", "H\r", nullptr, false},  // both ends to 9600 bps
    {"help box (F4)", "\x1bOS", "help  menu", true},
    {"help box closed", "\r", nullptr, false},
    {"F7 menu", "\x1b[18~", "working with telk", false},
    {"F7 page, 64 read", "1", "KORAX mode", true},
};
constexpr std::size_t kStepCount = sizeof kSteps / sizeof kSteps[0];

struct Figures {
  std::size_t korax = 0;
  std::size_t plain = 0;
};

// One session on terminal type `term`; false when korax did not get through it.
bool RunSession(const std::string& korax, const std::string& term,
                std::array<Figures, kStepCount>& figures) {
  PtySession s;
  Launch launch;
  // The session's TERM is xterm-256color; env gives korax the one measured.
  launch.args = {"env", "TERM=" + term, korax, "--simulate"};
  if (!s.Start(launch)) return false;
  korax::e2e::VtermReader vt(kColumns, kRows);
  std::size_t fed = 0;
  const auto feed = [&] {
    vt.Feed(std::string_view(s.output).substr(fed));
    fed = s.output.size();
  };
  if (s.ReadUntilQuiet(kQuietMs, kLimitMs).empty()) return false;  // the title screen
  s.Keys("\r");
  if (!s.WaitFor("Please input:", kLimitMs)) return false;
  s.Keys("\r");  // COM1
  if (!s.WaitFor("baud rate", kLimitMs)) return false;
  s.ReadUntilQuiet(kQuietMs, kLimitMs);
  feed();
  for (std::size_t i = 0; i < kStepCount; ++i) {
    const Step& step = kSteps[i];
    const Screen before = Snapshot(vt);
    const std::size_t from = s.output.size();
    s.Keys(step.keys);
    if (step.shown != nullptr) {
      const double give_up = korax::bench::NowMs() + kLimitMs;
      while (s.output.find(step.shown, from) == std::string::npos) {
        if (korax::bench::NowMs() > give_up) {
          std::fprintf(stderr, "%s: \"%s\" did not come\n", term.c_str(), step.shown);
          return false;
        }
        s.ReadUntilQuiet(20, 20);
      }
    }
    s.ReadUntilQuiet(kQuietMs, kLimitMs);
    feed();
    figures[i] = {s.output.size() - from, PlainEncoderBytes(before, Snapshot(vt))};
  }
  s.Stop(false);
  return true;
}

std::size_t Median(std::vector<std::size_t> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string korax = KORAX_BINARY_DIR "/korax";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--korax") == 0 && i + 1 < argc) {
      korax = argv[++i];
    } else {
      std::fprintf(stderr, "usage: frame_bytes_measure [--runs N] [--korax PATH]\n");
      return 2;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int status = 0;
  for (const char* term : {"xterm-256color", "screen-256color"}) {
    std::array<std::vector<std::size_t>, kStepCount> bytes;
    std::array<std::vector<std::size_t>, kStepCount> plain;
    for (int run = 0; run < runs; ++run) {
      std::array<Figures, kStepCount> figures{};
      if (!RunSession(korax, term, figures)) {
        std::fprintf(stderr, "%s: the session did not get through\n", term);
        return 1;
      }
      for (std::size_t i = 0; i < kStepCount; ++i) {
        bytes[i].push_back(figures[i].korax);
        plain[i].push_back(figures[i].plain);
      }
    }
    std::printf("%s, %s, %d runs: median (range)\n", korax.c_str(), term, runs);
    std::printf("  %-18s %18s %18s %7s\n", "", "korax B", "plain encoder B", "ratio");
    for (std::size_t i = 0; i < kStepCount; ++i) {
      const auto [bmin, bmax] = std::minmax_element(bytes[i].begin(), bytes[i].end());
      const auto [pmin, pmax] = std::minmax_element(plain[i].begin(), plain[i].end());
      const double ratio =
          static_cast<double>(Median(bytes[i])) / static_cast<double>(Median(plain[i]));
      char b[40];
      char p[40];
      std::snprintf(b, sizeof b, "%zu (%zu-%zu)", Median(bytes[i]), *bmin, *bmax);
      std::snprintf(p, sizeof p, "%zu (%zu-%zu)", Median(plain[i]), *pmin, *pmax);
      std::printf("  %-18s %18s %18s %7.3f", kSteps[i].name, b, p, ratio);
      if (kSteps[i].has_goal) {
        const bool ok = ratio <= 1.25;
        std::printf("   (goal <= 1.25) %s", ok ? "ok" : "OVER");
        if (!ok) status = 1;
      } else if (std::strcmp(kSteps[i].keys, "B") == 0) {
        const bool ok = Median(bytes[i]) == 1;
        std::printf("   (goal 1 B) %s", ok ? "ok" : "OVER");
        if (!ok) status = 1;
      }
      std::printf("\n");
    }
  }
  return status;
}
