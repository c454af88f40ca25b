// The graphics screen as braille symbols: which dots a pixel lights, colours, overlay text.
#include "term/braille.hpp"

#include <gtest/gtest.h>

#include "console/graphics_screen.hpp"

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

TEST(RenderBraille, OverlayTextWinsOverDots) {
  GraphicsScreen g;
  for (int x = 0; x < 24; ++x) g.SetPixel(x, 3, 2);
  g.overlay().SetAttribute(0x0E);
  g.overlay().WriteText("P P");  // the blank between lets the line show
  const BrailleFrame frame = RenderBraille(g);
  const BrailleCell& p = frame.At(1, 1);
  EXPECT_TRUE(p.text);
  EXPECT_EQ(p.ch, 'P');
  EXPECT_EQ(p.attr, 0x0E);
  EXPECT_EQ(p.fg, 14);
  EXPECT_EQ(p.bg, 0);
  EXPECT_FALSE(frame.At(2, 1).text);
  EXPECT_EQ(frame.At(2, 1).dots, 0x09);
  EXPECT_TRUE(frame.At(3, 1).text);
}

}  // namespace
}  // namespace korax
