// The graphics screen as pixels: the composed picture, sixel and kitty.
#include "host/pixel_encoder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/graphics_screen.hpp"
#include "term/cga_palette.hpp"

namespace korax {
namespace {

// Checks the encoder's output at two levels: composed RGB pixels against the palette, and encoded
// sixel and kitty strings by their framing. Pixels are looked up in the flat byte buffer by the
// width it was composed at, so a wrong width would read another pixel.
Rgb PixelAt(std::span<const std::uint8_t> rgb, int width, int x, int y) {
  // Rows lie one after another, three bytes a pixel: (100, 100) at width 640 starts at byte (64000
  // + 100) * 3 = 192300.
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

  // Only the glyph checks need a font, so the colour checks above run without one.
  if (!encoder.has_font()) GTEST_SKIP() << "no 8x14 console font installed";
  g.overlay().SetAttribute(0x0F);
  g.overlay().WriteText("\xDB");  // a full block covers its whole cell
  const auto text = encoder.Compose(g);
  int white = 0;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) white += PixelAt(text, 640, x, y) == kCgaPalette[15] ? 1 : 0;
  }
  EXPECT_EQ(white, 8 * 14);
  // The first pixel of the next cell, where no glyph was written, keeps the screen's background.
  EXPECT_EQ(PixelAt(text, 640, 8, 0), kCgaPalette[1]);
}

TEST(PixelEncoder, ThinLinesSurviveASmallerPictureAndStaySharpInALargerOne) {
  PixelEncoder encoder;
  GraphicsScreen g;
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 2);
  const auto half = encoder.Compose(g, 320, 175);
  // At half height, target row 87 covers source rows 174 and 175; the drawn one must win over the
  // blank one.
  for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(half, 320, x, 87), kCgaPalette[2]) << x;

  const auto twice = encoder.Compose(g, 1280, 700);
  // Doubled, source row 175 becomes rows 350 and 351 exactly, with no blended colour on 349 or
  // 352.
  EXPECT_EQ(PixelAt(twice, 1280, 5, 350), kCgaPalette[2]);
  EXPECT_EQ(PixelAt(twice, 1280, 5, 351), kCgaPalette[2]);
  EXPECT_EQ(PixelAt(twice, 1280, 5, 349), kCgaPalette[0]);
  EXPECT_EQ(PixelAt(twice, 1280, 5, 352), kCgaPalette[0]);
}

TEST(PixelEncoder, SixelAndKittyFramesAreWholeSequences) {
  GraphicsScreen g;
  for (int x = 0; x < kGraphicsWidth; ++x) g.SetPixel(x, 175, 15);
  PixelEncoder encoder;
  const std::string sixel = encoder.Encode(g, PixelProtocol::kSixel, 640, 350);
  // Stops the test on a short string, where size() - 2 could wrap round.
  ASSERT_GT(sixel.size(), 4U);
  EXPECT_EQ(sixel.substr(0, 2), "\x1bP");  // device control string
  EXPECT_NE(sixel.find('q'), std::string::npos);
  EXPECT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
  // The same encoder again, at another size, for the other protocol and back.
  const std::string kitty = encoder.Encode(g, PixelProtocol::kKitty, 800, 400);
  EXPECT_EQ(kitty.substr(0, 3), "\x1b_G");
  EXPECT_NE(kitty.find("c=80,r=25"), std::string::npos);
  // Byte for byte the first result, so nothing kept from the kitty frame or its size may leak into
  // a later one.
  EXPECT_EQ(encoder.Encode(g, PixelProtocol::kSixel, 640, 350), sixel);
}

}  // namespace
}  // namespace korax
