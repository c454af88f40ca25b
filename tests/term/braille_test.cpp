// The graphics screen as braille symbols: which dots a pixel lights, colours, overlay text.
#include "term/braille.hpp"

#include <gtest/gtest.h>

#include <array>

#include "screen/graphics_screen.hpp"

namespace korax {
namespace {

int LitCells(const BrailleFrame& frame) {
  int lit = 0;
  for (const BrailleCell& cell : frame.cells) lit += cell.dots != 0 ? 1 : 0;
  return lit;
}

TEST(RenderBraille, OnePixelLightsExactlyOneDot) {
  struct Case {
    int x, y;
    int column, row;
    std::uint8_t dots;
  };
  // Dot rows cover pixel rows 0-3, 4-6, 7-9 and 10-13 of a cell; dot columns 0-3 and 4-7.
  const Case cases[] = {
      {0, 0, 1, 1, 0x01},  {7, 13, 1, 1, 0x80},      {4, 4, 1, 1, 0x10},
      {3, 6, 1, 1, 0x02},  {8, 7, 2, 1, 0x04},       {13, 9, 2, 1, 0x20},
      {0, 10, 1, 1, 0x40}, {320, 175, 41, 13, 0x04}, {639, 349, 80, 25, 0x80},
  };
  for (const Case& c : cases) {
    GraphicsScreen g;
    g.SetPixel(c.x, c.y, 2);
    const BrailleFrame frame = RenderBraille(g);
    EXPECT_EQ(LitCells(frame), 1) << c.x << "," << c.y;
    const BrailleCell& cell = frame.At(c.column, c.row);
    EXPECT_EQ(cell.dots, c.dots) << c.x << "," << c.y;
    EXPECT_EQ(cell.Braille(), 0x2800U + c.dots);
    EXPECT_EQ(cell.fg, 2);
    EXPECT_FALSE(cell.text);
  }
}

TEST(RenderBraille, AxisLineLightsOneDotRowAcrossTheScreen) {
  GraphicsScreen g;
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 15);
  const BrailleFrame frame = RenderBraille(g);
  EXPECT_EQ(LitCells(frame), kScreenColumns);
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_EQ(frame.At(column, 13).dots, 0x24) << column;  // ⠤
    EXPECT_EQ(frame.At(column, 13).fg, 15);
  }
}

TEST(RenderBraille, CellTakesItsCommonestColourOnTheScreensBackground) {
  GraphicsScreen g;
  g.background = 1;
  g.SetPixel(0, 0, 2);
  g.SetPixel(1, 0, 2);
  g.SetPixel(2, 0, 15);
  g.SetPixel(5, 12, 1);  // drawn in the background colour: invisible
  g.SetPixel(6, 12, 0);  // the background itself
  const BrailleFrame frame = RenderBraille(g);
  const BrailleCell& cell = frame.At(1, 1);
  EXPECT_EQ(cell.dots, 0x01);
  EXPECT_EQ(cell.fg, 2);
  EXPECT_EQ(cell.bg, 1);
  EXPECT_EQ(frame.At(40, 20).bg, 1);
}

// A screen with the PC font, for text written on it in yellow.
GraphicsScreen ScreenWithText() {
  GraphicsScreen g;
  g.text_font.LoadDefault();
  g.SetTextAttribute(0x0E);
  g.ClearText();
  return g;
}

// Text is drawn into the picture as the PC draws it: written over a line it covers its cells
// (a blank included), and a line drawn over it later shows, in dots, where it differs from the
// glyph.
TEST(RenderBraille, TextCoversWhatCameBeforeAndLinesDrawnLaterShowOverIt) {
  if (!ScreenWithText().text_font.loaded()) GTEST_SKIP() << "no 8x14 console font installed";
  struct Case {
    const char* what;
    bool line_first;
    std::array<bool, 3> text;  // cells 1-3 of row 1 shown as their characters
    std::array<std::uint8_t, 3> dots;
  };
  const Case cases[] = {
      {"line, then text", true, {true, false, true}, {0, 0, 0}},
      {"text, then line", false, {false, false, false}, {0x09, 0x09, 0x09}},
  };
  for (const Case& c : cases) {
    GraphicsScreen g = ScreenWithText();
    const auto line = [&] {
      for (int x = 0; x < 24; ++x) g.SetPixel(x, 3, 2);
    };
    if (c.line_first) line();
    g.TeletypeText("P P");
    if (!c.line_first) line();
    const BrailleFrame frame = RenderBraille(g);
    for (int column = 1; column <= 3; ++column) {
      const BrailleCell& cell = frame.At(column, 1);
      const std::size_t i = static_cast<std::size_t>(column - 1);
      EXPECT_EQ(cell.text, c.text[i]) << c.what << ", cell " << column;
      EXPECT_EQ(cell.dots, c.dots[i]) << c.what << ", cell " << column;
      if (cell.text) {
        EXPECT_EQ(cell.ch, 'P');
        EXPECT_EQ(cell.fg, 14);
        EXPECT_EQ(cell.bg, 0);
      } else if (cell.dots != 0) {
        EXPECT_EQ(cell.fg, 2) << c.what;
      }
    }
  }
}

TEST(RenderBraille, ACurvePointInsideAPromptShows) {
  GraphicsScreen g = ScreenWithText();
  if (!g.text_font.loaded()) GTEST_SKIP() << "no 8x14 console font installed";
  g.TeletypeText("\nPlease input an integer for center value a:");  // row 2
  g.SetPixel(2 * 8 + 5, 14 + 12, 2);  // inside the "e" of "Please", lower right dot
  const BrailleFrame frame = RenderBraille(g);
  EXPECT_FALSE(frame.At(3, 2).text);
  EXPECT_EQ(frame.At(3, 2).dots, 0x80);
  EXPECT_EQ(frame.At(3, 2).fg, 2);
  EXPECT_TRUE(frame.At(2, 2).text);
  EXPECT_EQ(frame.At(2, 2).ch, 'l');
}

// The renderer kept between frames looks again only at cells drawn on since; what it shows
// must be what a whole render shows after every kind of change.
TEST(BrailleRenderer, RendersAgainOnlyWhatChangedAndAgreesWithAWholeRender) {
  GraphicsScreen g = ScreenWithText();
  BrailleRenderer renderer;
  const auto same_as_whole = [&](const char* step) {
    const BrailleFrame& kept = renderer.Render(g);
    const BrailleFrame whole = RenderBraille(g);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const BrailleCell& a = kept.At(column, row);
        const BrailleCell& b = whole.At(column, row);
        ASSERT_TRUE(a.text == b.text && a.ch == b.ch && a.dots == b.dots && a.fg == b.fg &&
                    a.bg == b.bg)
            << step << ": cell " << column << "," << row;
      }
    }
  };
  same_as_whole("first");
  g.TeletypeText("\nGain?");
  same_as_whole("text");
  g.SetPixel(9, 20, 2);
  same_as_whole("a point on the text");
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 15);
  same_as_whole("the axis");
  g.background = 1;
  g.Touch();
  same_as_whole("another background");
  g.Fill(0);
  g.ClearText();
  same_as_whole("cleared");
  for (int row = 0; row < kScreenRows; ++row) g.TeletypeText("line\n");
  same_as_whole("scrolled");
}

}  // namespace
}  // namespace korax
