// Text on the graphics screen: each character drawn into its 8 x 14 cell in the PC font, as the
// BIOS draws it, covering what was there; the pixels scrolled with the text.
#include <gtest/gtest.h>

#include "screen/graphics_screen.hpp"

namespace korax {
namespace {

class GraphicsText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g.text_font.LoadDefault()) GTEST_SKIP() << "no 8x14 console font installed";
    g.SetTextAttribute(0x0E);
    g.ClearText();
  }
  // Whether a cell's pixels are exactly the glyph in yellow on the background.
  bool ShowsGlyph(int column, int row, std::uint8_t ch) const {
    for (int y = 0; y < kCellHeightPx; ++y) {
      for (int x = 0; x < kCellWidthPx; ++x) {
        const std::uint8_t want = g.text_font.Lit(ch, x, y) ? 14 : 0;
        if (g.Pixel((column - 1) * kCellWidthPx + x, (row - 1) * kCellHeightPx + y) != want) {
          return false;
        }
      }
    }
    return true;
  }
  GraphicsScreen g;
};

TEST_F(GraphicsText, CharactersAreDrawnWhereTheTextGoes) {
  g.TeletypeText("\nAb\tc");
  EXPECT_TRUE(ShowsGlyph(1, 2, 'A'));
  EXPECT_TRUE(ShowsGlyph(2, 2, 'b'));
  EXPECT_TRUE(ShowsGlyph(9, 2, 'c')) << "after the tab's spaces";
  EXPECT_EQ(g.overlay().At(9, 2).ch, 'c');
  // A whole row wraps to the next.
  g.MoveTextCursor(80, 3);
  g.TeletypeText("yz");
  EXPECT_TRUE(ShowsGlyph(80, 3, 'y'));
  EXPECT_TRUE(ShowsGlyph(1, 4, 'z'));
}

TEST_F(GraphicsText, TextCoversLinesBeneathItAndABackspacedBlankErases) {
  for (int x = 0; x < 40; ++x) g.SetPixel(x, 5, 2);
  g.TeletypeText("Q 7");
  EXPECT_TRUE(ShowsGlyph(1, 1, 'Q'));
  EXPECT_TRUE(ShowsGlyph(2, 1, ' ')) << "the blank's cell is the background";
  EXPECT_TRUE(ShowsGlyph(3, 1, '7'));
  EXPECT_EQ(g.Pixel(30, 5), 2) << "cells not written keep the line";
  g.TeletypeText("\b \b");
  EXPECT_TRUE(ShowsGlyph(3, 1, ' '));
  EXPECT_EQ(g.overlay().HardwareCursor(), (Place{3, 1}));
}

TEST_F(GraphicsText, ALineFeedOnTheLastRowScrollsThePixelsUpOneTextRow) {
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 15);
  g.MoveTextCursor(1, 25);
  g.TeletypeText("end");
  EXPECT_TRUE(ShowsGlyph(1, 25, 'e'));
  g.TeletypeText("\n");
  EXPECT_TRUE(ShowsGlyph(1, 24, 'e'));
  EXPECT_TRUE(ShowsGlyph(1, 25, ' '));
  EXPECT_EQ(g.Pixel(100, 175 - kCellHeightPx), 15);
  EXPECT_EQ(g.Pixel(100, 175), 0);
  EXPECT_EQ(g.overlay().At(1, 24).ch, 'e');
}

}  // namespace
}  // namespace korax
