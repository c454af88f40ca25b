// The graphics screen on a terminal: braille cells, the composed picture, sixel and kitty.
#include "host/graphics_output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/graphics_screen.hpp"
#include "host/cga_palette.hpp"

namespace korax {
namespace {

// Draws small pictures into a GraphicsScreen and checks the forms in which they reach a terminal:
// RenderBraille's grid of cells, the RGB bytes PixelEncoder composes at a chosen size, and the
// sixel and kitty strings. Expected positions follow from cutting the 640 by 350 screen into cells
// 8 pixels wide and 14 high. Cells are addressed from 1, pixels from 0. LitCells counts the cells
// with a dot, so that a stray dot in another cell shows up too.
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
  // Example: pixel 320,175 has 40 whole cells to its left and 12 above, so it is in column 41, row
  // 13; the remainder 0,7 falls in the left dot column and the third dot row, bit 0x04.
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

// The three pixels at the top share dot 0x01, where colour 2 beats 15 by two to one. Those at 5,12
// and 6,12 would light 0x80, so dots equal to 0x01 shows that neither counted.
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
  // Covers the first three cells. Row 3 belongs to the top dot row, which gives 0x01 + 0x08 = 0x09
  // where no letter hides it.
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

Rgb PixelAt(std::span<const std::uint8_t> rgb, int width, int x, int y) {
  // Rows follow one another without padding, so width must be that of the composed picture. At 640
  // wide, pixel 100,100 starts at (64000 + 100) * 3 = 192300.
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

TEST(PixelEncoder, ComposesTheExactEgaColoursWithOverlayGlyphs) {
  PixelEncoder encoder;
  GraphicsScreen g;
  g.background = 1;
  g.SetPixel(100, 100, 14);
  const auto rgb = encoder.Compose(g);
  ASSERT_EQ(rgb.size(), 640U * 350U * 3U);
  EXPECT_EQ(PixelAt(rgb, 640, 100, 100), kCgaPalette[14]);
  EXPECT_EQ(PixelAt(rgb, 640, 0, 0), kCgaPalette[1]);  // undrawn: the background colour

  // The colour checks above need no font, so they have run before the test is skipped.
  if (!encoder.has_font()) GTEST_SKIP() << "no 8x14 console font installed";
  g.overlay().SetAttribute(0x0F);
  g.overlay().WriteText("\xDB");  // a full block covers its whole cell
  const auto text = encoder.Compose(g);
  int white = 0;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) white += PixelAt(text, 640, x, y) == kCgaPalette[15] ? 1 : 0;
  }
  EXPECT_EQ(white, 8 * 14);
  EXPECT_EQ(PixelAt(text, 640, 8, 0), kCgaPalette[1]);
}

TEST(PixelEncoder, ThinLinesSurviveASmallerPictureAndStaySharpInALargerOne) {
  PixelEncoder encoder;
  GraphicsScreen g;
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 2);
  // Rows 174 and 175 share row 87 of the half-height picture; taking the even rows alone would
  // lose the line.
  const auto half = encoder.Compose(g, 320, 175);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(half, 320, x, 87), kCgaPalette[2]) << x;

  const auto twice = encoder.Compose(g, 1280, 700);
  // Row 175 doubles to rows 350 and 351, and the rows on either side must keep colour 0, without
  // blending.
  EXPECT_EQ(PixelAt(twice, 1280, 5, 350), kCgaPalette[2]);
  EXPECT_EQ(PixelAt(twice, 1280, 5, 351), kCgaPalette[2]);
  EXPECT_EQ(PixelAt(twice, 1280, 5, 349), kCgaPalette[0]);
  EXPECT_EQ(PixelAt(twice, 1280, 5, 352), kCgaPalette[0]);
}

TEST(PixelEncoder, SixelAndKittyFramesAreWholeSequences) {
  GraphicsScreen g;
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 15);
  const std::string sixel = EncodeSixel(g, 640, 350);
  ASSERT_GT(sixel.size(), 4U);
  EXPECT_EQ(sixel.substr(0, 2), "\x1bP");  // device control string
  EXPECT_NE(sixel.find('q'), std::string::npos);
  EXPECT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
  // The same encoder again, at another size, for the other protocol and back.
  const std::string kitty = EncodeKitty(g, 800, 400);
  EXPECT_EQ(kitty.substr(0, 3), "\x1b_G");
  EXPECT_NE(kitty.find("c=80,r=25"), std::string::npos);
  // Equal bytes show that the run at 800 by 400 left nothing behind that alters the next sixel
  // frame.
  EXPECT_EQ(EncodeSixel(g, 640, 350), sixel);
}

}  // namespace
}  // namespace korax
