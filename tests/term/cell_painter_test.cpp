// The painter's bytes for glyphs: UTF-8 for a UTF-8 terminal, ASCII look-alikes for one that
// takes no UTF-8, so boxes, blocks and the strip chart stay readable there; and the frame
// taken from the text screen, where only rows that changed are looked at.
#include "term/cell_painter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
