// The graphics screen scaled to a terminal's pixels: only the 16 colours, no line lost when
// shrinking, whole pixels repeated when growing.
#include "term/pixel_picture.hpp"

#include <gtest/gtest.h>

namespace korax {
namespace {

// The axis, a one-pixel vertical line, a single point and a diagonal, on a blue background.
GraphicsScreen Chart() {
  GraphicsScreen g;
  // Pixels never set are shown in this colour, which is why the tests below take a shown value of
  // 1 to mean nothing was drawn.
  g.background = 1;
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 15);
  for (int y = 0; y < kGraphicsHeight; ++y) g.SetPixel(333, y, 2);
  g.SetPixel(17, 3, 14);
  // The diagonal is drawn last and overwrites what it crosses: the axis at (195, 175) and the
  // vertical line at (333, 313).
  for (int i = 0; i < 300; ++i) g.SetPixel(40 + i, 20 + i, 4);
  return g;
}

TEST(ScalePicture, EveryOutputPixelIsTheColourOfItsFootprintAndNoLineVanishes) {
  const GraphicsScreen g = Chart();
  struct Size {
    int width, height;
  };
  // xterm's 6 x 13 font, the screen's own 8 x 14, cells a little larger, and twice as large.
  for (const Size size : {Size{480, 325}, Size{640, 350}, Size{720, 450}, Size{1280, 700}}) {
    IndexedPicture picture;
    ScalePicture(g, size.width, size.height, picture);
    ASSERT_EQ(picture.width, size.width);
    ASSERT_EQ(picture.height, size.height);
    for (int ty = 0; ty < size.height; ++ty) {
      // A footprint is the half-open range of source rows or columns behind one output pixel.
      // Going from 640 to 480 columns, four source columns share three outputs, so some footprints
      // must be wider than one.
      const Footprint rows = FootprintOf(ty, size.height, kGraphicsHeight);
      for (int tx = 0; tx < size.width; ++tx) {
        const Footprint columns = FootprintOf(tx, size.width, kGraphicsWidth);
        bool drawn = false, found = false;
        const std::uint8_t shown = picture.At(tx, ty);
        for (int y = rows.first; y < rows.last; ++y) {
          for (int x = columns.first; x < columns.last; ++x) {
            const std::uint8_t source = g.Shown(x, y);
            drawn |= source != 1;
            found |= source == shown;
          }
        }
        // The shown colour must occur in the footprint, which rules out blended or invented
        // colours.
        ASSERT_TRUE(found) << size.width << "x" << size.height << " at " << tx << "," << ty;
        // Background may be shown only if the whole footprint is background. Picking one fixed
        // sample per footprint would fail here on the one-pixel lines.
        ASSERT_TRUE(!drawn || shown != 1) << "a drawn pixel vanished at " << tx << "," << ty;
      }
    }
  }
}

TEST(ScalePicture, FootprintsShareOutTheSourceOrRepeatWholePixels) {
  struct Case {
    int size, source;
  };
  for (const Case c :
       {Case{480, 640}, Case{325, 350}, Case{640, 640}, Case{700, 350}, Case{450, 350}}) {
    // `next` is the end of the previous footprint, the first source pixel not yet covered.
    int next = 0;
    for (int i = 0; i < c.size; ++i) {
      const Footprint f = FootprintOf(i, c.size, c.source);
      if (c.size >= c.source) {
        EXPECT_EQ(f.last - f.first, 1) << c.size << " from " << c.source << ", pixel " << i;
        // When doubling, the first values run 0, 0, 1, 1: each pixel either starts at `next` or
        // repeats the one just before it.
        EXPECT_TRUE(f.first == next || f.first == next - 1) << "in order, none skipped";
        next = f.last;
      } else {
        EXPECT_EQ(f.first, next) << "every source pixel in exactly one footprint";
        next = f.last;
      }
    }
    // Without this a scaler could stop short and lose the last rows or columns.
    EXPECT_EQ(next, c.source) << c.size << " from " << c.source;
  }
}

TEST(ScalePicture, TwiceTheSizeRepeatsEachPixelTwiceEachWay) {
  const GraphicsScreen g = Chart();
  IndexedPicture picture;
  ScalePicture(g, 1280, 700, picture);
  // Every seventh row keeps the test quick and still includes the axis, as 175 is 25 times 7.
  for (int y = 0; y < kGraphicsHeight; y += 7) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      for (int d = 0; d < 4; ++d) {
        // `d` walks the 2 x 2 block: its low bit picks the column and its high bit the row.
        ASSERT_EQ(picture.At(2 * x + d % 2, 2 * y + d / 2), g.Shown(x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace korax
