// The painter's bytes for glyphs: UTF-8 for a UTF-8 terminal, ASCII look-alikes for one that
// takes no UTF-8, so boxes, blocks and the strip chart stay readable there; runs of blanks
// erased where the terminal erases them in the right background; screens painted one after the
// other into a terminal emulator, which then shows the text screen cell by cell; and the frame
// taken from the text screen, where only rows that changed are looked at.
#include "term/cell_painter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/vterm_harness.hpp"
#include "host/terminal_layout.hpp"
#include "text/cp437.hpp"

namespace korax {
namespace {

// The bytes a fresh painter writes for one row of glyphs, the rest of the screen blank.
std::string PaintedRow(bool utf8, const std::u32string& glyphs) {
  TermFrame frame{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) frame[i].ch = glyphs[i];
  CellPainter painter(ColourDepth::k16, utf8);
  std::string out;
  painter.Paint(frame, Place{1, 1}, out);
  return out;
}

TEST(CellPainter, GlyphsWithoutUtf8AreAsciiLookAlikes) {
  struct Case {
    char32_t glyph;
    char shown;
  };
  const Case cases[] = {
      {U'A', 'A'},      {U'\u2500', '-'}, {U'\u2550', '-'}, {U'\u2502', '|'},
      {U'\u2551', '|'}, {U'\u250C', '+'}, {U'\u256C', '+'}, {U'\u2588', '#'},
      {U'\u2591', '#'}, {U'\u25A0', '#'}, {U'\u2800', ' '}, {U'\u2847', '*'},
      {U'\u25BA', '>'}, {U'\u2191', '^'}, {U'\u00E9', '?'}, {U'\u00A0', ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiStandIn(c.glyph), c.shown) << static_cast<std::uint32_t>(c.glyph);
  }
  const std::string out = PaintedRow(false, U"\u250C\u2500\u2510x\u00E9");
  for (const char byte : out) EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << out;
  EXPECT_NE(out.find("+-+x?"), std::string::npos) << out;
}

TEST(CellPainter, GlyphsWithUtf8AreEncoded) {
  const std::string out = PaintedRow(true, U"\u250C\u00E9\u2847x");
  EXPECT_NE(out.find("\xE2\x94\x8C\xC3\xA9\xE2\xA1\x87x"), std::string::npos) << out;
}

constexpr EraseAbilities kXterm{true, true, true, true};   // erases in the current background
constexpr EraseAbilities kNoBce{true, true, true, false};  // erases in the default colours
constexpr EraseAbilities kNoErase{false, false, false, false};

// A row of `text` in white on blue from `column` on, spaces in `text` being blanks.
void Put(TermFrame& frame, int row, int column, std::u32string_view text, std::uint8_t fg = 7,
         std::uint8_t bg = 1) {
  for (const char32_t ch : text) {
    frame[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)] = {ch, fg, bg};
    ++column;
  }
}

// The bytes that bring a terminal showing `x` in every cell (light grey on blue) to `after`.
std::string PaintedOverXs(const TermFrame& after, ColourDepth depth, EraseAbilities erase,
                          TerminalSize window = {kScreenRows, kScreenColumns, 0, 0}) {
  TermFrame before;
  before.fill({U'x', 7, 1});
  CellPainter painter(depth, true, erase);
  painter.set_terminal_size(window);
  std::string out;
  painter.Paint(before, Place{0, 0}, out);
  out.clear();
  painter.Paint(after, Place{0, 0}, out);
  return out;
}

TEST(CellPainter, BlankRunsAreErasedWhereThatIsShorterAndTheBackgroundComesOutRight) {
  TermFrame xs;
  xs.fill({U'x', 7, 1});
  const auto row3 = [&xs](std::u32string_view text, std::uint8_t fg = 7, std::uint8_t bg = 1) {
    TermFrame f = xs;
    Put(f, 3, 1, text, fg, bg);
    return f;
  };
  const std::u32string blanks_to_end(75, U' ');
  TermFrame blank_screen;
  blank_screen.fill({U' ', 7, 1});
  TermFrame background_changes = row3(U"Hello" + std::u32string(15, U' '));
  Put(background_changes, 3, 21, std::u32string(15, U' '), 7, 4);
  Put(background_changes, 3, 36, U"World");
  TermFrame yellow_words = xs;
  Put(yellow_words, 3, 1, U"Hi  Yo", 14, 1);

  struct Case {
    const char* name;
    TermFrame after;
    ColourDepth depth;
    EraseAbilities erase;
    TerminalSize window;
    std::string bytes;
  };
  const TerminalSize screen{kScreenRows, kScreenColumns, 0, 0};
  const Case cases[] = {
      {"a run in the middle of a row", row3(U"Hello" + std::u32string(20, U' ') + U"World"),
       ColourDepth::k16, kXterm, screen, "\x1b[3HHello\x1b[20X\x1b[20CWorld"},
      {"a short run is written", row3(U"Hello   World"), ColourDepth::k16, kXterm, screen,
       "\x1b[3HHello   World"},
      {"a run to the row end", row3(U"Hello" + blanks_to_end), ColourDepth::k16, kXterm, screen,
       "\x1b[3HHello\x1b[K"},
      {"the whole screen blank", blank_screen, ColourDepth::k16, kXterm, screen, "\x1b[1H\x1b[J"},
      {"a run whose background changes", background_changes, ColourDepth::k16, kXterm, screen,
       "\x1b[3HHello\x1b[15X\x1b[15C\x1b[41m\x1b[15X\x1b[15C\x1b[44mWorld"},
      {"blanks between yellow words switch no colour", yellow_words, ColourDepth::k16, kXterm,
       screen, "\x1b[3H\x1b[93mHi  Yo"},
      {"without bce blanks are written", row3(U"Hello" + blanks_to_end), ColourDepth::k16, kNoBce,
       screen, "\x1b[3HHello" + std::string(75, ' ')},
      {"without bce the default colours erase right", row3(U"Hello" + blanks_to_end),
       ColourDepth::kNone, kNoBce, screen, "\x1b[3HHello\x1b[K"},
      {"without erase sequences blanks are written", row3(U"Hello" + blanks_to_end),
       ColourDepth::k16, kNoErase, screen, "\x1b[3HHello" + std::string(75, ' ')},
      {"a wider window keeps its own look past column 80",
       row3(U"Hello" + blanks_to_end),
       ColourDepth::k16,
       kXterm,
       {30, 100, 0, 0},
       "\x1b[3HHello\x1b[75X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaintedOverXs(c.after, c.depth, c.erase, c.window), c.bytes) << c.name;
  }
}

// The CSI sequences that erase (ECH, EL, ED) in `bytes`.
int ErasesIn(const std::string& bytes) {
  int erases = 0;
  for (std::size_t i = bytes.find("\x1b["); i != std::string::npos;
       i = bytes.find("\x1b[", i + 1)) {
    std::size_t end = i + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';')) {
      ++end;
    }
    if (end < bytes.size() && (bytes[end] == 'X' || bytes[end] == 'K' || bytes[end] == 'J')) {
      ++erases;
    }
  }
  return erases;
}

// A frame that changes much of the screen is painted on the screen erased first where that is
// shorter: from its first wrong cell, in the look of most of its blanks; then only what the
// erase left wrong. Where the terminal cannot erase in that look, or little changes, it is
// painted cell by cell as before. The cursor's blank gets its colours last, so a character
// typed there costs one byte.
TEST(CellPainter, AFrameThatChangesMostOfTheScreenIsPaintedOnTheScreenErasedFirst) {
  TermFrame grey;
  grey.fill({U' ', 1, 7});  // blue on light grey, blanks
  Put(grey, 3, 1, U"Hello", 4, 7);
  Put(grey, 20, 10, U"World", 0, 7);
  TermFrame few = {};
  few.fill({U'x', 7, 1});
  Put(few, 3, 1, std::u32string(85, U' '), 7, 1);  // a row and more erased, blue like the rest
  const TerminalSize screen{kScreenRows, kScreenColumns, 0, 0};
  const struct {
    const char* name;
    TermFrame after;
    EraseAbilities erase;
    std::string bytes;
  } cases[] = {
      {"erased first in light grey", grey, kXterm,
       "\x1b[47m\x1b[J\x1b[3H\x1b[31mHello\x1b[20;10H\x1b[30mWorld\x1b[34m\x1b[8;40H"},
      {"without bce nothing is erased", grey, kNoBce, ""},
      {"a row's worth in the blue that is there", few, kXterm,
       "\x1b[3H\x1b[K\x1b[4H     \x1b[8;40H"},
  };
  for (const auto& c : cases) {
    TermFrame before;
    before.fill({U'x', 7, 1});
    CellPainter painter(ColourDepth::k16, true, c.erase);
    painter.set_terminal_size(screen);
    std::string out;
    painter.Paint(before, Place{1, 1}, out);
    out.clear();
    painter.Paint(c.after, Place{40, 8}, out);
    if (c.bytes.empty()) {
      EXPECT_EQ(out.find("\x1b[J"), std::string::npos) << c.name;
      EXPECT_EQ(ErasesIn(out), 0) << c.name;
    } else {
      EXPECT_EQ(out, c.bytes) << c.name;
    }
  }
}

// The screens of a session one after the other: the terminal screen, a line typed, the help
// box over it and the screen given back, a tool page with its highlighted row, legend and
// compare results, a blank page, a window cleared in another colour, a row cleared from its
// middle.
// The terminal screen with a legend row of red keys and black words.
void DrawTerminalScreen(TextScreen& s) {
  s.SetWindow(1, 1, 80, 25);
  testing::DrawTerminalLayout(s);
  s.MoveCursor(2, 24);
  s.SetForeground(4);
  s.WriteText("F1");
  s.SetForeground(0);
  s.WriteText(" Exit  F2 Clear  F3 Graphic  F4 Help");
  s.SetForeground(1);
  s.MoveCursor(40, 8);
}

const std::vector<std::pair<const char*, std::function<void(TextScreen&)>>>& SessionScreens() {
  static ScreenSaveBuffer saved{};
  static const std::vector<std::pair<const char*, std::function<void(TextScreen&)>>> screens = {
      {"terminal screen", DrawTerminalScreen},
      {"line typed", [](TextScreen& s) { s.WriteText("BH"); }},
      {"help box",
       [](TextScreen& s) {
         s.SaveRect(1, 1, 80, 25, saved);
         s.SetWindow(20, 4, 65, 25);
         s.SetAttribute(0x31);
         s.MoveCursor(1, 1);
         s.WriteText("---------------- help  menu ----------------");
         s.WriteText("\r\n| F1: exit from korax                      |");
         s.WriteText("\r\n| F3: graphic mode switch         (ON/OFF) |");
         s.WriteText("\r\n---------------- help   end ----------------");
       }},
      {"screen given back",
       [](TextScreen& s) {
         s.RestoreRect(1, 1, 80, 25, saved);
         s.SetWindow(1, 1, 80, 25);
         s.MoveCursor(42, 8);
       }},
      {"tool page",
       [](TextScreen& s) {
         s.SetAttribute(0x1F);
         s.ClearWindow();
         for (int row = 2; row <= 22; ++row) {
           s.MoveCursor(3, row);
           s.WriteText("# 5= 1200        Speed limit          #37=   -15    Offset");
         }
         s.SetWindow(1, 4, 80, 4);  // the highlighted row, blanks and all
         s.SetAttribute(0x2F);
         s.ClearWindow();
         s.WriteText("  # 7= 30          Ramp");
         s.SetWindow(1, 1, 80, 25);
         s.MoveCursor(40, 9);
         s.SetAttribute(0x14);
         s.WriteText("1250        ");
         s.MoveCursor(1, 25);
         s.SetAttribute(0x2F);
         s.ClearToEol();
         s.WriteText(" F1:Exit  F2:Send  F3:Save");
         s.MoveCursor(9, 4);
       }},
      {"blank page",
       [](TextScreen& s) {
         s.SetAttribute(0x1F);
         s.ClearWindow();
       }},
      {"window in another colour",
       [](TextScreen& s) {
         s.WriteText("top row text");
         s.SetWindow(10, 5, 30, 9);
         s.SetAttribute(0x40);
         s.ClearWindow();
         s.SetWindow(1, 1, 80, 25);
       }},
      {"row cleared from its middle",
       [](TextScreen& s) {
         s.MoveCursor(1, 7);
         s.SetAttribute(0x30);
         s.WriteText("panel text that is long enough to be cleared");
         s.MoveCursor(12, 7);
         s.SetAttribute(0x70);
         s.ClearToEol();
         s.MoveCursor(1, 24);
       }},
  };
  return screens;
}

TEST(CellPainter, EveryScreenIsShownAsTheTextScreenWithAndWithoutBce) {
  struct Terminal {
    const char* name;
    ColourDepth depth;
    EraseAbilities erase;
    TerminalSize window;
  };
  const TerminalSize screen{kScreenRows, kScreenColumns, 0, 0};
  const Terminal terminals[] = {
      {"256 colours, bce", ColourDepth::k256, kXterm, screen},
      {"256 colours, no bce", ColourDepth::k256, kNoBce, screen},
      {"16 colours, bce, in a larger window", ColourDepth::k16, kXterm, {30, 100, 0, 0}},
      {"16 colours, no erase sequences", ColourDepth::k16, kNoErase, screen},
      {"no colours, no bce", ColourDepth::kNone, kNoBce, screen},
  };
  for (const Terminal& t : terminals) {
    CellPainter painter(t.depth, true, t.erase);
    painter.set_terminal_size(t.window);
    e2e::VtermReader shown(t.window.columns, t.window.rows);
    TextScreen text;
    TermFrame frame{};
    TextFrameCache cache;
    for (const auto& [name, change] : SessionScreens()) {
      change(text);
      const RowSet rows = FrameFromText(text, frame, cache);
      std::string out;
      painter.Paint(frame, text.HardwareCursor(), out, rows);
      shown.Feed(out);
      const std::string where = std::string(t.name) + ", " + name;
      if (!t.erase.bce && t.depth != ColourDepth::kNone) {
        EXPECT_EQ(ErasesIn(out), 0) << where << ": an erase would paint the default colours";
      }
      for (int row = 1; row <= t.window.rows; ++row) {
        for (int column = 1; column <= t.window.columns; ++column) {
          const bool ours = row <= kScreenRows && column <= kScreenColumns;
          const Cell cell = ours ? text.Row(row)[static_cast<std::size_t>(column - 1)] : Cell{};
          const TerminalColours want =
              ours ? MapColours(t.depth, cell.attr & 0x0F, (cell.attr >> 4) & 0x07)
                   : TerminalColours{};
          const char32_t glyph = ours ? Cp437ToUnicode(cell.ch) : U' ';
          ASSERT_EQ(shown.Glyph(column, row), glyph)
              << where << " (" << column << "," << row << ")";
          ASSERT_EQ(shown.Background(column, row).index, want.bg)
              << where << " (" << column << "," << row << ")";
          if (glyph != U' ') {
            ASSERT_EQ(shown.Foreground(column, row).index, want.fg)
                << where << " (" << column << "," << row << ")";
          }
        }
      }
      EXPECT_EQ(shown.Cursor(),
                (std::pair{text.HardwareCursor().column, text.HardwareCursor().row}))
          << where;
    }
  }
}

// Every way the text screen changes reaches the frame taken by differences: after each change
// the frame is the one a fresh look gives, and the rows reported are those that differ.
TEST(FrameFromText, EveryChangeOfTheScreenReachesTheFrame) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> change;
  };
  const ScreenSaveBuffer saved = [] {
    ScreenSaveBuffer b{};
    for (std::size_t i = 0; i < b.size(); i += 2) {
      b[i] = static_cast<std::uint8_t>('a' + i % 26);
      b[i + 1] = 0x1E;
    }
    return b;
  }();
  const Case cases[] = {
      {"character", [](TextScreen& s) { s.WriteText("Hello"); }},
      {"attribute only",
       [](TextScreen& s) {
         s.SetAttribute(0x4F);
         s.WriteChar('X');
       }},
      {"clear to line end",
       [](TextScreen& s) {
         s.SetAttribute(0x70);
         s.ClearToEol();
       }},
      {"clear window",
       [](TextScreen& s) {
         s.SetWindow(10, 5, 30, 9);
         s.ClearWindow();
       }},
      {"window scrolls",
       [](TextScreen& s) {
         s.SetWindow(1, 20, 80, 22);
         s.MoveCursor(1, 3);
         s.WriteText("\nnew bottom row");
       }},
      {"screen scrolls",
       [](TextScreen& s) {
         s.MoveCursor(1, 25);
         for (const char c : std::string("teletype\n")) s.Teletype(static_cast<std::uint8_t>(c));
       }},
      {"rectangle restored", [&saved](TextScreen& s) { s.RestoreRect(5, 2, 44, 8, saved); }},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    for (int row = 1; row <= kScreenRows; ++row) {
      screen.MoveCursor(1, row);
      screen.SetAttribute(static_cast<std::uint8_t>(0x10 + row % 7));
      screen.WriteText("row " + std::to_string(row) + " of the screen, so every row differs");
    }
    TermFrame frame{};
    TextFrameCache cache;
    FrameFromText(screen, frame, cache);
    EXPECT_EQ(FrameFromText(screen, frame, cache), 0u) << c.name << ": nothing changed";
    const TermFrame before = frame;
    c.change(screen);
    const RowSet rows = FrameFromText(screen, frame, cache);
    TermFrame fresh{};
    TextFrameCache none;
    FrameFromText(screen, fresh, none);
    EXPECT_TRUE(frame == fresh) << c.name;
    RowSet differ = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const std::size_t i = static_cast<std::size_t>((row - 1) * kScreenColumns + column);
        if (!(before[i] == fresh[i])) differ |= RowSet{1} << (row - 1);
      }
    }
    EXPECT_NE(differ, 0u) << c.name;
    EXPECT_EQ(rows, differ) << c.name;
  }
}

// A frame taken from another screen, or filled from something else, is taken afresh.
TEST(FrameFromText, AnotherScreenIsTakenWhole) {
  TextScreen one;
  TextScreen two;
  two.WriteText("only on the second screen");
  TermFrame frame{};
  TextFrameCache cache;
  FrameFromText(one, frame, cache);
  EXPECT_EQ(FrameFromText(two, frame, cache), RowSet{1});
  EXPECT_EQ(frame[0].ch, U'o');
  cache.screen = nullptr;  // the frame was filled from something else
  frame[0].ch = U'#';
  EXPECT_EQ(FrameFromText(two, frame, cache), RowSet{1});
  EXPECT_EQ(frame[0].ch, U'o');
}

}  // namespace
}  // namespace korax
