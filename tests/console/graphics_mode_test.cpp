// Entering and leaving graphics mode, its failures, and centred stroked text.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/graphics.hpp"
#include "screen/font_files.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;

// Edges are inclusive, so left 10 and right 13 give a width of 4 and a centre of 11.5. The limits
// start inverted so that the first lit pixel sets all four. While nothing is lit, right stays
// INT_MIN, which the tests read as an empty screen; width and centre mean something only once a
// pixel was found.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  int width() const { return right - left + 1; }
  double centre_x() const { return (left + right) / 2.0; }
  double centre_y() const { return (top + bottom) / 2.0; }
};

Box DrawnBox(const GraphicsScreen& g) {
  Box box;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      // Pixel gives the drawn colour, not the shown one, so undrawn places stay out of the box
      // whatever the background is.
      if (g.Pixel(x, y) == 0) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

class GraphicsMode : public ::testing::Test {
 protected:
  // The search path is not held by the rig, so a directory set in one test would otherwise still
  // be in force in the next.
  void TearDown() override { SetStrokeFontPath({}); }
  // The installed font; the tests that draw text need it.
  void RequireFont() {
    if (!FindFontFile(StrokeFontPath(), kStrokeFontName)) GTEST_SKIP() << "no rowmant.jhf";
  }

  testing::ScratchDir scratch_{"korax-gfx"};
  // Members are initialised in order of declaration, so this must follow scratch_, just as k must
  // follow rig.
  const fs::path empty_dir_ = scratch_.path();
  testing::Rig rig;
  Korax& k = rig.k;
};

TEST_F(GraphicsMode, InitGraphStartsFromAKnownState) {
  RequireFont();
  // Each setting made here differs from the value expected after InitGraph, so a reset that missed
  // one would show.
  SetBkColor(k, 3);
  SetColor(k, 4);
  MoveTo(k, 7, 8);
  Line(k, 0, 0, 639, 0);
  k.graphics.TeletypeText("old prompt");
  ASSERT_EQ(InitGraph(k), kGraphOk);
  EXPECT_TRUE(k.graphics.active());
  EXPECT_EQ(DrawnBox(k.graphics).right, INT_MIN);  // nothing drawn
  EXPECT_EQ(GetBkColor(k), 0);
  EXPECT_EQ(k.graphics.colour, 15);
  EXPECT_EQ(k.graphics.pen_x, 0);
  EXPECT_EQ(k.graphics.pen_y, 0);
  EXPECT_EQ(testing::RowTrimmed(k.graphics.overlay(), 1), "");
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(k.graphics.overlay().HardwareCursor(), (Place{1, 1}));
  EXPECT_STREQ(GraphErrorMsg(kGraphOk), "No error");
}

TEST_F(GraphicsMode, MissingFontFailsWithItsNameAndGraphicsStayOff) {
  // With the scratch directory as the whole path, a font installed on the machine cannot be found.
  SetStrokeFontPath({empty_dir_.string()});
  const int result = InitGraph(k);
  EXPECT_LT(result, 0);
  EXPECT_STREQ(GraphErrorMsg(result), "Font file not found (rowmant.jhf)");
  EXPECT_FALSE(k.graphics.active());
}

TEST_F(GraphicsMode, DamagedFontIsReportedAsInvalid) {
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // InitGraph opens the file.
  std::ofstream(empty_dir_ / "rowmant.jhf") << "   32  9MWRMNV RRMVV RPSTS\n";
  SetStrokeFontPath({empty_dir_.string()});
  const int result = InitGraph(k);
  EXPECT_STREQ(GraphErrorMsg(result), "Invalid font file (rowmant.jhf)");
  EXPECT_FALSE(k.graphics.active());
}

TEST_F(GraphicsMode, NoGraphicsHardwareIsDetectedBeforeAnyFileIsRead) {
  // RequireFont is not called: the missing hardware must decide the result whether or not a font
  // is installed.
  rig.display.has_graphics = false;
  EXPECT_FALSE(DetectGraph(k));
  EXPECT_EQ(InitGraph(k), kGraphNotDetected);
  EXPECT_FALSE(k.graphics.active());
}

TEST_F(GraphicsMode, FontIsLookedForInTheCurrentDirectoryFirst) {
  EXPECT_EQ(StrokeFontPath().front(), ".");
  const fs::path second = empty_dir_ / "second";
  fs::create_directories(second);
  std::ofstream(second / "rowmant.jhf") << "x";
  EXPECT_EQ(
      FindFontFile(std::vector<std::string>{empty_dir_.string(), second.string()}, "rowmant.jhf"),
      (second / "rowmant.jhf").string());
  // Now both directories hold the name, and the earlier one in the list must win. A content of "x"
  // is enough because the lookup does not judge the font.
  std::ofstream(empty_dir_ / "rowmant.jhf") << "x";
  EXPECT_EQ(
      FindFontFile(std::vector<std::string>{empty_dir_.string(), second.string()}, "rowmant.jhf"),
      (empty_dir_ / "rowmant.jhf").string());
}

TEST_F(GraphicsMode, RestoreCrtModeShowsTheTextScreenAsItWas) {
  RequireFont();
  k.screen.WriteText("terminal");
  ASSERT_EQ(InitGraph(k), kGraphOk);
  k.graphics.TeletypeText("graph prompt");
  RestoreCrtMode(k);
  EXPECT_FALSE(k.graphics.active());
  EXPECT_EQ(testing::RowTrimmed(k.screen, 1), "terminal");
}

TEST_F(GraphicsMode, TextIsCentredOnItsAnchorAndScalesTwiceAsLarge) {
  RequireFont();
  ASSERT_EQ(InitGraph(k), kGraphOk);
  // The colour is set after InitGraph, which would put it back to 15.
  SetColor(k, 14);
  MoveTo(k, 11, 12);
  OutTextCentred(k, 320, 175, "KORAX", 1);
  const Box normal = DrawnBox(k.graphics);
  EXPECT_NEAR(normal.centre_x(), 320, 2);
  EXPECT_NEAR(normal.centre_y(), 175, 2);
  EXPECT_EQ(k.graphics.pen_x, 11);  // text leaves the pen alone
  EXPECT_EQ(k.graphics.pen_y, 12);

  // Without this the second box would also take in the first text. It homes the pen too, so the
  // pen is checked before it.
  ClearDevice(k);
  OutTextCentred(k, 320, 30, "KORAX", 2);
  const Box twice = DrawnBox(k.graphics);
  EXPECT_NEAR(twice.centre_x(), 320, 2);
  EXPECT_NEAR(twice.centre_y(), 30, 2);
  // The tolerance covers the inclusive edges: strokes spanning 100 pixels are 101 wide, and
  // doubled they are 201 wide, not 202.
  EXPECT_NEAR(twice.width(), 2 * normal.width(), 2);
  EXPECT_NEAR(twice.bottom - twice.top, 2 * (normal.bottom - normal.top), 2);
  EXPECT_GE(twice.top, 0);  // the title stays on the screen
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const std::uint8_t p = k.graphics.Pixel(x, y);
      // ASSERT ends the test at the first stray pixel instead of reporting every one.
      ASSERT_TRUE(p == 0 || p == 14) << x << "," << y;  // drawn in the current colour only
    }
  }
}

TEST_F(GraphicsMode, TitleScreenLinesFitTheScreenWidth) {
  RequireFont();
  ASSERT_EQ(InitGraph(k), kGraphOk);
  OutTextCentred(k, 320, 130, "Version 1.95     for IBM PCs", 1);
  const Box box = DrawnBox(k.graphics);
  // The bounds are strict because text touching the first or last column might have been cut off
  // there.
  EXPECT_GT(box.left, 0);
  EXPECT_LT(box.right, kGraphicsWidth - 1);
  EXPECT_NEAR(box.centre_x(), 320, 2);
  EXPECT_LT(TextWidth(k, "Version 1.95     for IBM PCs", 1), kGraphicsWidth);
}

TEST_F(GraphicsMode, TextBeforeTheFontIsReadDrawsNothing) {
  OutTextCentred(k, 320, 175, "KORAX", 1);
  EXPECT_EQ(DrawnBox(k.graphics).right, INT_MIN);
}

}  // namespace
}  // namespace korax
