// Bytes the real korax writes for its big screens, against two plain encoders of the same
// change, on a terminal that erases in the current background (xterm-256color: bce, ech, el, ed)
// and on one that does not (screen-256color: no bce, no ech).
//
// `korax --simulate` runs in an 80 x 25 pseudo-terminal whose output a libvterm screen reads.
// Each step is a key and what korax writes until it has been quiet: the terminal screen after
// the bit-rate prompt, a typed character and its line sent ("BH": both ends to 9600 bps), the help
// box (F4) and its closing, the F7 menu, the F7 page after all 64 parameters were read (the
// frames shown while reading included) and the terminal screen back from the editor (F1).
// The plain encoders reach the same change of the screen, one SGR (worded as korax's painter
// words them) at each change of colours:
// - full-cell: for each row with a cell that looks different, one cursor move to the first such
//   cell, then every cell up to the last written, in its own colours;
// - diff: only the cells that look different, one cursor move to the first of each run of them;
//   where every cell from a changed one to the row's end (or the screen's end) is a blank of one
//   background, EL (or ED) in that background instead (on a terminal without bce only for the
//   default background).
// Then the cursor is put in place.
//
// Usage: frame_bytes_measure [--runs N] [--korax PATH] [--dump]. Prints the median of N runs
// (5) and their range for each figure; goal: korax <= 1.1 x the diff encoder for the terminal
// screen, the help box, the F7 page and the screen back from the editor; one byte for the typed
// character. --dump prints korax's bytes and the diff encoder's for each step of the first run.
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
#include "text/utf8.hpp"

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

// The diff encoder's pass over what the terminal shows (`shown`), appended to `out` with the
// pen and cursor as they are.
struct DiffPen {
  std::optional<korax::TerminalColours> colours;
  std::optional<std::pair<int, int>> at;  // where the cursor is, when known
};

void AppendDiff(const Screen& shown, const Screen& after, bool bce, DiffPen& pen,
                std::string& out) {
  const auto differs = [&](int column, int row) {
    return LooksDifferent(shown.at(column, row), after.at(column, row));
  };
  // Every cell from (column, row) to the end of `last_row` a blank in the first one's
  // background.
  const auto blank_to = [&](int column, int row, int last_row) {
    const int bg = after.at(column, row).bg;
    for (int r = row; r <= last_row; ++r) {
      for (int c = r == row ? column : 1; c <= kColumns; ++c) {
        if (after.at(c, r).ch != U' ' || after.at(c, r).bg != bg) return false;
      }
    }
    return true;
  };
  // The colours a cell is written in: its own; a blank keeps the pen's foreground.
  const auto colours_of = [&](const ScreenCell& cell) {
    korax::TerminalColours colours{cell.fg, cell.bg, false};
    if (cell.ch == U' ' && pen.colours) colours.fg = pen.colours->fg;
    return colours;
  };
  const auto set_colours = [&](const ScreenCell& cell) {
    const korax::TerminalColours colours = colours_of(cell);
    korax::AppendSgr(korax::ColourDepth::k256, pen.colours, colours, out);
    pen.colours = colours;
  };
  // A run goes on over a few cells that are right already when writing them again in the same
  // colours is shorter than moving the cursor past them.
  const auto move_to = [&](int column, int row) {
    if (pen.at && *pen.at == std::make_pair(column, row)) return;
    std::string move;
    AppendCursorMove(column, row, move);
    if (pen.at && pen.at->second == row && pen.at->first < column && pen.colours &&
        column - pen.at->first < static_cast<int>(move.size())) {
      bool same = true;
      for (int c = pen.at->first; c < column && same; ++c) {
        same = after.at(c, row).ch < 0x80 && colours_of(after.at(c, row)) == *pen.colours;
      }
      if (same) {
        for (int c = pen.at->first; c < column; ++c) korax::AppendUtf8(after.at(c, row).ch, out);
        pen.at = {column, row};
        return;
      }
    }
    out += move;
    pen.at = {column, row};
  };
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (!differs(column, row)) continue;
      const ScreenCell& cell = after.at(column, row);
      const bool erasable = cell.ch == U' ' && (bce || cell.bg < 0);
      if (erasable && row < kRows && blank_to(column, row, kRows)) {
        move_to(column, row);
        set_colours(cell);
        out += "\x1b[J";
        row = kRows;
        break;
      }
      int rest = 0;  // the cells that differ from here to the row's end
      for (int c = column; c <= kColumns; ++c) rest += differs(c, row) ? 1 : 0;
      if (erasable && rest > 3 && blank_to(column, row, row)) {
        move_to(column, row);
        set_colours(cell);
        out += "\x1b[K";
        break;
      }
      move_to(column, row);
      set_colours(cell);
      korax::AppendUtf8(cell.ch, out);
      if (column < kColumns) {
        pen.at = {column + 1, row};
      } else {
        pen.at.reset();  // the terminals' wrap states differ
      }
    }
  }
  move_to(after.cursor.first, after.cursor.second);
}

// The diff encoder: the pass alone, or, where that is shorter, the screen first erased (ED) from
// its first cell that looks different in the background most of the new blanks from there on
// have, and the pass over what that leaves.
std::string DiffEncoderBytes(const Screen& before, const Screen& after, bool bce) {
  std::string plain;
  DiffPen pen;
  AppendDiff(before, after, bce, pen, plain);

  int first = -1;
  for (int i = 0; i < kColumns * kRows && first < 0; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (LooksDifferent(before.cells[at], after.cells[at])) first = i;
  }
  if (first < 0) return plain;
  std::array<int, 258> blanks{};  // by background, -1 (the default) and the 256 colours
  for (int i = first; i < kColumns * kRows; ++i) {
    const ScreenCell& cell = after.cells[static_cast<std::size_t>(i)];
    if (cell.ch == U' ' && cell.bg >= -1 && cell.bg < 256) ++blanks[cell.bg + 1];
  }
  const int bg =
      static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin()) - 1;
  if (!bce && bg >= 0) return plain;
  std::string cleared;
  DiffPen clear_pen;
  AppendCursorMove(first % kColumns + 1, first / kColumns + 1, cleared);
  clear_pen.at = {first % kColumns + 1, first / kColumns + 1};
  const korax::TerminalColours colours{-1, bg, false};
  korax::AppendSgr(korax::ColourDepth::k256, clear_pen.colours, colours, cleared);
  clear_pen.colours = colours;
  cleared += "\x1b[J";
  Screen erased = before;
  for (int i = first; i < kColumns * kRows; ++i)
    erased.cells[static_cast<std::size_t>(i)] = {U' ', -1, bg};
  AppendDiff(erased, after, bce, clear_pen, cleared);
  return cleared.size() < plain.size() ? cleared : plain;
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
    {"back from the editor", "\x1bOP", "Command", true},
};
constexpr std::size_t kStepCount = sizeof kSteps / sizeof kSteps[0];

struct Figures {
  std::size_t korax = 0;
  std::size_t title = 0;  // of korax's bytes, the window title's (OSC ... BEL or ST)
  std::size_t plain = 0;
  std::size_t diff = 0;
};

// The bytes of the window-title sequences in a terminal's bytes: the status beside the picture,
// which no encoder of cells writes.
std::size_t TitleBytes(std::string_view bytes) {
  std::size_t total = 0;
  for (std::size_t at = bytes.find("\x1b]"); at != std::string_view::npos;
       at = bytes.find("\x1b]", at)) {
    const std::size_t bel = bytes.find('\x07', at);
    const std::size_t st = bytes.find("\x1b\\", at + 2);
    const std::size_t end = std::min(bel == std::string_view::npos ? bytes.size() : bel + 1,
                                     st == std::string_view::npos ? bytes.size() : st + 2);
    total += end - at;
    at = end;
  }
  return total;
}

// The bytes as C escapes, for --dump.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      text += "\\e";
    } else if (byte < 0x20 || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      text += code;
    } else {
      text += c;
    }
  }
  return text;
}

// One session on terminal type `term`; false when korax did not get through it.
bool RunSession(const std::string& korax, const std::string& term, bool dump,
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
    const Screen after = Snapshot(vt);
    const bool bce = term.starts_with("xterm");
    const std::string diff = DiffEncoderBytes(before, after, bce);
    const std::string_view written = std::string_view(s.output).substr(from);
    figures[i] = {written.size(), TitleBytes(written), PlainEncoderBytes(before, after),
                  diff.size()};
    if (dump) {
      std::printf("%s, %s\n  korax: %s\n  diff:  %s\n", term.c_str(), step.name,
                  Escaped(std::string_view(s.output).substr(from)).c_str(), Escaped(diff).c_str());
    }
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
  bool dump = false;
  std::string korax = KORAX_BINARY_DIR "/korax";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--korax") == 0 && i + 1 < argc) {
      korax = argv[++i];
    } else if (std::strcmp(argv[i], "--dump") == 0) {
      dump = true;
    } else {
      std::fprintf(stderr, "usage: frame_bytes_measure [--runs N] [--korax PATH] [--dump]\n");
      return 2;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  constexpr double kGoal = 1.1;
  int status = 0;
  for (const char* term : {"xterm-256color", "screen-256color"}) {
    const bool bce = std::string_view(term).starts_with("xterm");
    std::array<std::vector<std::size_t>, kStepCount> bytes;
    std::array<std::vector<std::size_t>, kStepCount> screen;  // korax's without the title
    std::array<std::vector<std::size_t>, kStepCount> title;
    std::array<std::vector<std::size_t>, kStepCount> plain;
    std::array<std::vector<std::size_t>, kStepCount> diff;
    for (int run = 0; run < runs; ++run) {
      std::array<Figures, kStepCount> figures{};
      if (!RunSession(korax, term, dump && run == 0, figures)) {
        std::fprintf(stderr, "%s: the session did not get through\n", term);
        return 1;
      }
      for (std::size_t i = 0; i < kStepCount; ++i) {
        bytes[i].push_back(figures[i].korax);
        screen[i].push_back(figures[i].korax - figures[i].title);
        title[i].push_back(figures[i].title);
        plain[i].push_back(figures[i].plain);
        diff[i].push_back(figures[i].diff);
      }
    }
    const auto figure = [](const std::vector<std::size_t>& v) {
      const auto [min, max] = std::minmax_element(v.begin(), v.end());
      char text[40];
      std::snprintf(text, sizeof text, "%zu (%zu-%zu)", Median(v), *min, *max);
      return std::string(text);
    };
    std::printf(
        "%s, %s, %d runs: median (range); ratios of korax's screen bytes (the title's "
        "apart)\n",
        korax.c_str(), term, runs);
    std::printf("  %-20s %14s %10s %14s %14s %7s %7s %7s\n", "", "korax B", "title B",
                "full-cell B", "diff B", "/ full", "/ diff", "+title");
    for (std::size_t i = 0; i < kStepCount; ++i) {
      const auto ratio = [&](const std::vector<std::size_t>& of,
                             const std::vector<std::size_t>& floor) {
        return static_cast<double>(Median(of)) / static_cast<double>(Median(floor));
      };
      std::printf("  %-20s %14s %10s %14s %14s %7.3f %7.3f %7.3f", kSteps[i].name,
                  figure(bytes[i]).c_str(), figure(title[i]).c_str(), figure(plain[i]).c_str(),
                  figure(diff[i]).c_str(), ratio(screen[i], plain[i]), ratio(screen[i], diff[i]),
                  ratio(bytes[i], diff[i]));
      // Without bce the F7 page's count holds the blank page written in spaces while the
      // parameters are read, which no encoder of the final change writes: no goal there.
      const bool goal = kSteps[i].has_goal && (bce || std::strcmp(kSteps[i].keys, "1") != 0);
      if (goal) {
        const bool ok = ratio(screen[i], diff[i]) <= kGoal;
        std::printf("   (goal <= %.1f x diff) %s", kGoal, ok ? "ok" : "OVER");
        if (!ok) status = 1;
      } else if (kSteps[i].has_goal) {
        std::printf("   (no goal without bce)");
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
