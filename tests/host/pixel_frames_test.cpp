// The frame presenter's pixel frames as a terminal shows them: the title screen and a strip
// chart decoded from the bytes (sixel and kitty) and compared with the framebuffer, every pixel
// one of the 16 EGA colours and where it belongs, placed exactly on the 80 x 25 cells; in a
// window of exactly 25 rows the sixel picture stops above the last row, which shows symbols.
#include <gtest/gtest.h>

#include <string>

#include "e2e/vterm_harness.hpp"
#include "host/frame_presenter.hpp"
#include "support/scenes.hpp"
#include "support/terminal_pictures.hpp"
#include "term/braille.hpp"
#include "term/pixel_picture.hpp"

namespace korax {
namespace {

using testing::ChartScene;
using testing::TitleScene;

class BytesSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

struct Window {
  int cell_width, cell_height, rows;
};

// Shows `graphics` on a terminal of the window's size and returns the bytes.
std::string Present(const GraphicsScreen& graphics, Pictures pictures, const Window& w,
                    bool pixels_known = true) {
  BytesSink sink;
  FramePresenter presenter(
      sink, TerminalCapabilities{ColourDepth::k256, true, pictures, EraseAbilities{}});
  presenter.Resize({.rows = w.rows,
                    .columns = kScreenColumns,
                    .width_px = pixels_known ? w.cell_width * kScreenColumns : 0,
                    .height_px = pixels_known ? w.cell_height * w.rows : 0});
  const TextScreen text;
  presenter.Present(text, graphics, PresentReason::kIdle, 1'000'000'000);
  return sink.bytes_;
}

// Every pixel of the decoded picture is one of the 16 colours and the framebuffer's at its
// place: with the screen's own 8 x 14 cells the very pixel, otherwise a colour from the source
// pixels it covers, a drawn one wherever any of them is drawn.
void ExpectPictureOfScreen(const testing::DecodedPicture& picture, const GraphicsScreen& g,
                           int full_height, const std::string& what) {
  const std::uint8_t background = g.background & 0x0F;
  for (int ty = 0; ty < picture.height; ++ty) {
    const Footprint rows = FootprintOf(ty, full_height, kGraphicsHeight);
    for (int tx = 0; tx < picture.width; ++tx) {
      const Footprint columns = FootprintOf(tx, picture.width, kGraphicsWidth);
      ASSERT_TRUE(picture.IsSet(tx, ty)) << what << ": " << tx << "," << ty;
      const int shown = testing::EgaColourOf(picture.At(tx, ty));
      ASSERT_GE(shown, 0) << what << ": not an EGA colour at " << tx << "," << ty;
      bool drawn = false, found = false;
      for (int y = rows.first; y < rows.last; ++y) {
        for (int x = columns.first; x < columns.last; ++x) {
          drawn |= g.Shown(x, y) != background;
          found |= g.Shown(x, y) == shown;
        }
      }
      ASSERT_TRUE(found) << what << ": a colour not in the source at " << tx << "," << ty;
      ASSERT_TRUE(!drawn || shown != background)
          << what << ": a drawn pixel vanished at " << tx << "," << ty;
    }
  }
}

TEST(PixelFrames, SixelPicturesSitExactlyOnTheCellsInTheEgaColours) {
  const std::optional<GraphicsScreen> title = TitleScene();
  const std::optional<GraphicsScreen> chart = ChartScene();
  if (!title || !chart) GTEST_SKIP() << "the stroked or the bitmap font is not installed";
  const struct Scene {
    const char* name;
    const GraphicsScreen& screen;
  } scenes[] = {{"title", *title}, {"chart", *chart}};
  // The screen's own cells, xterm's default 6 x 13 font, larger cells; exactly 25 rows and
  // more.
  const Window windows[] = {{8, 14, 25}, {6, 13, 25}, {10, 20, 25}, {8, 14, 30}, {9, 18, 26}};
  for (const Scene& scene : scenes) {
    for (const Window& w : windows) {
      const std::string what = std::string(scene.name) + " in " + std::to_string(w.cell_width) +
                               "x" + std::to_string(w.cell_height) + " cells, " +
                               std::to_string(w.rows) + " rows";
      const std::string bytes = Present(scene.screen, Pictures::kSixel, w);
      const auto images = testing::DecodeSixels(bytes);
      ASSERT_EQ(images.size(), 1U) << what;
      const testing::DecodedSixel& image = images[0];
      ASSERT_EQ(image.error, "") << what;
      // At the top left cell, and not one pixel row into the last row of a 25-row window: a
      // sixel leaves the cursor on its last text row, which must not be the window's last.
      EXPECT_EQ(bytes.substr(image.offset - 3, 3), "\x1b[H") << what;
      EXPECT_FALSE(image.ends_with_new_line) << what;
      const int pixel_rows = w.rows == kScreenRows ? kScreenRows - 1 : kScreenRows;
      ASSERT_EQ(image.width, w.cell_width * kScreenColumns) << what;
      ASSERT_EQ(image.height, w.cell_height * pixel_rows) << what;
      ExpectPictureOfScreen(image, scene.screen, w.cell_height * kScreenRows, what);

      // The cells as a terminal keeps them: in a 25-row window the last row is the picture's
      // last text row in symbols, in the 256-colour palette's nearest colours.
      e2e::VtermReader terminal(kScreenColumns, w.rows);
      terminal.Feed(bytes);
      if (w.rows != kScreenRows) continue;
      const BrailleFrame braille = RenderBraille(scene.screen);
      for (int column = 1; column <= kScreenColumns; ++column) {
        const BrailleCell& cell = braille.At(column, kScreenRows);
        EXPECT_EQ(terminal.Glyph(column, kScreenRows), cell.dots == 0 ? U' ' : cell.Braille())
            << what << ", column " << column;
        EXPECT_EQ(terminal.Background(column, kScreenRows).index,
                  kCgaToXterm256[scene.screen.background & 0x0F])
            << what;
      }
    }
  }
}

TEST(PixelFrames, TheChartsLastRowShowsItsClippedLineInSymbols) {
  const std::optional<GraphicsScreen> chart = ChartScene();
  if (!chart) GTEST_SKIP() << "the stroked or the bitmap font is not installed";
  const std::string bytes = Present(*chart, Pictures::kSixel, {8, 14, 25});
  e2e::VtermReader terminal(kScreenColumns, kScreenRows);
  terminal.Feed(bytes);
  int dots = 0;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const char32_t glyph = terminal.Glyph(column, kScreenRows);
    if (glyph > 0x2800 && glyph <= 0x28FF) {
      ++dots;
      EXPECT_EQ(terminal.Foreground(column, kScreenRows).index, kCgaToXterm256[2]);
    }
  }
  EXPECT_GT(dots, 0) << "the curve below the screen runs along its last pixel rows";
}

TEST(PixelFrames, KittyPicturesKeepTheCursorStillOverAllTwentyFiveRows) {
  const std::optional<GraphicsScreen> chart = ChartScene();
  if (!chart) GTEST_SKIP() << "the stroked or the bitmap font is not installed";
  struct Case {
    Window window;
    bool pixels_known;
    int width, height;
  };
  // In the terminal's pixels when it tells them, else the screen's own for it to fit.
  for (const Case& c : {Case{{10, 20, 25}, true, 800, 500}, Case{{6, 13, 25}, false, 640, 350}}) {
    const std::string bytes = Present(*chart, Pictures::kKitty, c.window, c.pixels_known);
    const auto pictures = testing::DecodeKittyPictures(bytes);
    ASSERT_EQ(pictures.size(), 1U);
    const testing::DecodedKitty& picture = pictures[0];
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(bytes.substr(picture.offset - 3, 3), "\x1b[H");
    EXPECT_EQ(picture.Key("C"), "1");
    EXPECT_EQ(picture.Key("c"), "80");
    EXPECT_EQ(picture.Key("r"), "25");
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    ExpectPictureOfScreen(picture, *chart, c.height, "kitty");
  }
}

TEST(PixelFrames, SixelWithoutTheTerminalsPixelSizeFallsBackToSymbols) {
  const std::optional<GraphicsScreen> chart = ChartScene();
  if (!chart) GTEST_SKIP() << "the stroked or the bitmap font is not installed";
  const std::string bytes = Present(*chart, Pictures::kSixel, {8, 14, 25}, false);
  EXPECT_EQ(bytes.find("\x1bP"), std::string::npos) << "a guessed size could scroll the window";
  e2e::VtermReader terminal(kScreenColumns, kScreenRows);
  terminal.Feed(bytes);
  EXPECT_EQ(terminal.Text(2, 2, 11), "lease input") << "text, where no line crosses it";
  EXPECT_EQ(terminal.Glyph(1, 2), U'\u28b0') << "the first point and its line over the P";
}

}  // namespace
}  // namespace korax
