// The text screen: control bytes, wrapping and scrolling inside the window, window-relative
// places, attributes, and whole-screen save and restore.
#include "screen/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_picture.hpp"

namespace korax {
namespace {

std::string Text(const TextScreen& s, int row, int col, int count) {
  return s.RowText(row, col, count);
}

TEST(TextScreen, ControlBytesFollowThePcRules) {
  TextScreen s;
  s.MoveCursor(10, 5);
  s.WriteText("ab");
  s.WriteChar(8);  // one left
  s.WriteChar('X');
  EXPECT_EQ(Text(s, 5, 10, 2), "aX");
  s.WriteChar(10);  // down, same column
  EXPECT_EQ(s.CursorColumn(), 12);
  EXPECT_EQ(s.CursorRow(), 6);
  s.WriteChar(13);  // to the left edge
  EXPECT_EQ(s.CursorColumn(), 1);
  s.WriteChar(8);  // at the left edge: stays
  EXPECT_EQ(s.CursorColumn(), 1);
  const auto bells = s.bell_count();
  s.WriteChar(7);
  EXPECT_EQ(s.bell_count(), bells + 1);
  EXPECT_EQ(s.At(1, 6).ch, ' ');  // the bell draws nothing
  // 0 and 28-31 are glyphs, not controls.
  for (std::uint8_t b : {0, 28, 29, 30, 31, 9, 27}) s.WriteChar(b);
  EXPECT_EQ(s.At(1, 6).ch, 0);
  EXPECT_EQ(s.At(5, 6).ch, 31);
  EXPECT_EQ(s.At(6, 6).ch, 9);
  EXPECT_EQ(s.CursorColumn(), 8);
}

TEST(TextScreen, WritesWithTheCurrentAttributeAndSettersChangeOneHalf) {
  TextScreen s;
  s.SetAttribute(0x71);
  s.SetForeground(4);
  EXPECT_EQ(s.Attribute(), 0x74);
  s.SetBackground(3);
  EXPECT_EQ(s.Attribute(), 0x34);
  s.SetAttribute(0x9F);  // blink bit kept by the background setter
  s.SetBackground(1);
  EXPECT_EQ(s.Attribute(), 0x9F);
  s.SetAttribute(0x1F);
  s.WriteChar('Q');
  EXPECT_EQ(s.At(1, 1), (Cell{'Q', 0x1F}));
}

TEST(TextScreen, WrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
  TextScreen s;
  s.MoveCursor(1, 25);
  s.WriteText("below");
  s.SetWindow(20, 4, 25, 5);  // 6 columns, 2 rows
  s.SetAttribute(0x31);
  s.WriteText("abcdefgh");
  EXPECT_EQ(Text(s, 4, 20, 6), "abcdef");
  EXPECT_EQ(Text(s, 5, 20, 2), "gh");
  s.WriteText("ijkl");  // fills row 5; the window scrolls up once
  EXPECT_EQ(Text(s, 4, 20, 6), "ghijkl");
  EXPECT_EQ(Text(s, 5, 20, 6), "      ");
  EXPECT_EQ(s.At(20, 5).attr, 0x31);
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(Text(s, 25, 1, 5), "below");  // outside the window nothing moved
  EXPECT_EQ(s.At(19, 4).ch, ' ');
  EXPECT_EQ(s.At(26, 4).ch, ' ');
}

TEST(TextScreen, WritingTheLastCellScrollsTheWholeScreen) {
  TextScreen s;
  s.MoveCursor(1, 1);
  s.WriteText("top");
  s.MoveCursor(80, 25);
  s.WriteChar('z');
  EXPECT_EQ(Text(s, 1, 1, 3), "   ");
  EXPECT_EQ(s.At(80, 24).ch, 'z');
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST(TextScreen, PlacesAreWindowRelativeAndOutsidePlacesAreIgnored) {
  TextScreen s;
  s.SetWindow(50, 1, 80, 25);
  s.MoveCursor(14, 3);
  EXPECT_EQ(s.HardwareCursor(), (Place{63, 3}));
  EXPECT_EQ(s.CursorColumn(), 14);
  for (auto [c, r] : {std::pair{32, 3}, {0, 3}, {1, 26}, {1, 0}, {-5, -5}}) {
    s.MoveCursor(c, r);
    EXPECT_EQ(s.HardwareCursor(), (Place{63, 3})) << c << "," << r;
  }
}

TEST(TextScreen, ClearToEolAndClearWindowUseTheCurrentAttribute) {
  TextScreen s;
  s.WriteText("0123456789");
  s.SetWindow(3, 1, 6, 2);
  s.SetAttribute(0x2F);
  s.MoveCursor(2, 1);
  s.ClearToEol();
  EXPECT_EQ(Text(s, 1, 1, 10), "012   6789");
  EXPECT_EQ(s.At(4, 1).attr, 0x2F);
  EXPECT_EQ(s.At(7, 1).attr, 0x07);
  EXPECT_EQ(s.CursorColumn(), 2);  // the cursor stays
  s.SetAttribute(0x30);
  s.ClearWindow();
  EXPECT_EQ(s.At(3, 2), (Cell{' ', 0x30}));
  EXPECT_EQ(s.At(2, 1).ch, '1');
  EXPECT_EQ(s.HardwareCursor(), (Place{3, 1}));
}

TEST(TextScreen, SaveAndRestoreTheWholeScreenExactly) {
  TextScreen s;
  for (int i = 0; i < 2000; ++i) {
    s.SetAttribute(static_cast<std::uint8_t>(i * 7));
    s.WriteChar(static_cast<std::uint8_t>(32 + i % 90));
  }
  ScreenSaveBuffer save{};
  ASSERT_TRUE(s.SaveRect(1, 1, 80, 25, save));
  const TextScreen before = s;
  s.SetAttribute(0x31);
  s.ClearWindow();
  ASSERT_TRUE(s.RestoreRect(1, 1, 80, 25, save));
  EXPECT_TRUE(testing::SameScreen(s, before));
  EXPECT_EQ(save[0], before.At(1, 1).ch);
  EXPECT_EQ(save[1], before.At(1, 1).attr);
  EXPECT_EQ(save[3998], before.At(80, 25).ch);
}

TEST(TextScreen, RectanglesOutsideTheScreenOrTooBigForTheBufferAreRefused) {
  TextScreen s;
  std::array<std::uint8_t, 160> row{};
  EXPECT_TRUE(s.SaveRect(1, 3, 80, 3, row));
  EXPECT_FALSE(s.SaveRect(1, 3, 80, 4, row));
  EXPECT_FALSE(s.SaveRect(0, 3, 80, 3, row));
  EXPECT_FALSE(s.RestoreRect(1, 26, 80, 26, row));
}

TEST(TextScreen, TeletypeKeepsTheCellsAttributesAndUsesTheWholeScreen) {
  TextScreen s;
  s.SetAttribute(0x71);
  s.ClearWindow();
  s.SetWindow(20, 4, 65, 25);
  s.MoveCursor(1, 1);  // hardware cursor at (20, 4)
  for (char c : std::string("ab\tc\nd")) s.Teletype(static_cast<std::uint8_t>(c));
  EXPECT_EQ(Text(s, 4, 20, 2), "ab");
  EXPECT_EQ(s.At(20, 4).attr, 0x71);
  EXPECT_EQ(s.At(25, 4).ch, 'c');  // tab to the next multiple of eight: column 25
  EXPECT_EQ(s.At(1, 5).ch, 'd');   // LF is CR LF, to column 1 of the screen
  s.MoveCursor(1, 22);             // window row 22 = screen row 25
  for (char c : std::string("\nx")) s.Teletype(static_cast<std::uint8_t>(c));
  EXPECT_EQ(s.At(1, 25).ch, 'x');
  EXPECT_EQ(s.At(1, 4).ch, 'd');  // the whole screen scrolled up one row
}

}  // namespace
}  // namespace korax
