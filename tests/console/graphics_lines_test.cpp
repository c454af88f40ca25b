// Lines on the framebuffer: clipping of far-off coordinates, the pen, clearing and colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "console/graphics.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels LitPixels(const GraphicsScreen& g) {
  Pixels lit;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (g.Pixel(x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

// Every point of the whole, unclipped line (rounding half away from the start), kept where it
// falls on the screen: what the clipped drawing must match.
Pixels ReferenceLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  Pixels lit;
  const std::int64_t adx = x2 > x1 ? x2 - x1 : x1 - x2, ady = y2 > y1 ? y2 - y1 : y1 - y2;
  const std::int64_t sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
  const std::int64_t steps = std::max(adx, ady);
  for (std::int64_t i = 0; i <= steps; ++i) {
    std::int64_t x = x1, y = y1;
    if (steps > 0 && adx >= ady) {
      x += sx * i;
      y += sy * ((2 * ady * i + adx) / (2 * adx));
    } else if (steps > 0) {
      y += sy * i;
      x += sx * ((2 * adx * i + ady) / (2 * ady));
    }
    if (x >= 0 && y >= 0 && x < kGraphicsWidth && y < kGraphicsHeight) {
      lit.insert({static_cast<int>(x), static_cast<int>(y)});
    }
  }
  return lit;
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
};

class GraphicsLines : public ::testing::Test {
 protected:
  testing::Rig rig;
  Korax& k = rig.k;
};

TEST_F(GraphicsLines, AxisFromTheRightEdgeLightsTheWholeRowAndLeavesThePenAtItsEnd) {
  MoveTo(k, 640, 175);
  LineTo(k, 0, 175);
  const Pixels lit = LitPixels(k.graphics);
  EXPECT_EQ(lit.size(), 640U);
  for (int x = 0; x < kGraphicsWidth; ++x) {
    EXPECT_EQ(k.graphics.Pixel(x, 175), 15) << "x=" << x;
  }
  EXPECT_EQ(k.graphics.pen_x, 0);
  EXPECT_EQ(k.graphics.pen_y, 175);
}

TEST_F(GraphicsLines, ClippedLinesDrawExactlyTheOnScreenPartOfTheWholeLine) {
  const LineCase cases[] = {
      {"steep up far off the top", 9, 175, 19, -20000},
      {"steep down far off the bottom", 100, 175, 110, 32767},
      {"16-bit extremes across the screen", -32768, -32768, 32767, 32767},
      {"shallow from far left", -30000, 10, 700, 300},
      {"enters at the bottom edge", 320, 400, 200, 100},
      {"corner to corner", 0, 0, 639, 349},
      {"both ends off the right", 650, -10, 700, 400},
      {"both ends off the top", -5000, -5000, 30000, -1},
      {"passes by the corner outside", -100, 20, 20, -100},
      {"single point on screen", 5, 5, 5, 5},
      {"single point off screen", -1, 5, -1, 5},
      {"short horizontal", 0, 0, 3, 0},
  };
  for (const LineCase& c : cases) {
    k.graphics.Fill(0);
    Line(k, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(LitPixels(k.graphics), ReferenceLine(c.x1, c.y1, c.x2, c.y2)) << c.name;
  }
}

TEST_F(GraphicsLines, LinesFarOffTheScreenDrawNothingAndCostNothing) {
  // A walk over every point would take minutes here; the clip makes it immediate.
  Line(k, -2'000'000'000, -2'000'000'000, 2'000'000'000, -1'999'999'000);
  Line(k, 2'000'000'000, 5, 2'000'000'001, 300);
  EXPECT_TRUE(LitPixels(k.graphics).empty());
  // The same far line crossing the screen still draws its visible part.
  Line(k, -2'000'000'000, 175, 2'000'000'000, 175);
  EXPECT_EQ(LitPixels(k.graphics).size(), 640U);
}

TEST_F(GraphicsLines, PenFollowsLineToEvenOffTheScreenAndLineLeavesIt) {
  SetColor(k, 2);
  MoveTo(k, 0, 175);
  LineTo(k, 9, -20000);
  EXPECT_EQ(k.graphics.pen_x, 9);
  EXPECT_EQ(k.graphics.pen_y, -20000);
  // The next segment starts where the pen was left, off the screen.
  LineTo(k, 19, 175);
  EXPECT_EQ(k.graphics.Pixel(19, 175), 2);
  Line(k, 100, 100, 200, 100);
  EXPECT_EQ(k.graphics.pen_x, 19);
  EXPECT_EQ(k.graphics.pen_y, 175);
}

TEST_F(GraphicsLines, ColoursAreFourBitsAndBackgroundRecoloursUndrawnPixels) {
  SetColor(k, 0x1E);
  Line(k, 0, 0, 0, 0);
  EXPECT_EQ(k.graphics.Pixel(0, 0), 14);
  SetBkColor(k, 1);
  EXPECT_EQ(GetBkColor(k), 1);
  EXPECT_EQ(k.graphics.Shown(5, 5), 1);  // never drawn: shows the background
  EXPECT_EQ(k.graphics.Shown(0, 0), 14);
}

TEST_F(GraphicsLines, ClearDeviceBlanksPixelsAndOverlayTextAndHomesThePen) {
  SetBkColor(k, 1);
  Line(k, 0, 0, 639, 349);
  MoveTo(k, 50, 60);
  k.graphics.TeletypeText("Please input");
  ClearDevice(k);
  EXPECT_TRUE(LitPixels(k.graphics).empty());
  EXPECT_EQ(k.graphics.Shown(320, 175), 1);
  EXPECT_EQ(k.graphics.pen_x, 0);
  EXPECT_EQ(k.graphics.pen_y, 0);
  EXPECT_EQ(testing::RowTrimmed(k.graphics.overlay(), 1), "");
}

}  // namespace
}  // namespace korax
