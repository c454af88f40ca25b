// The sixel and kitty encoders, read back by the test decoders as a terminal reads them: the
// 16 EGA colours in fixed registers, every pixel where it belongs, whole sequences.
#include <gtest/gtest.h>

#include <string>

#include "support/terminal_pictures.hpp"
#include "term/kitty_encoder.hpp"
#include "term/sixel_encoder.hpp"

namespace korax {
namespace {

using testing::DecodeKittyPictures;
using testing::DecodeSixels;
using testing::EgaColourOf;

// Every colour in stripes and specks, including pixels alone in their band.
IndexedPicture Sample(int width, int height) {
  // Colour 1 fills the picture first, and the loop then draws over it. Later assignments win where
  // patterns meet, so their order is part of the picture that every test here expects.
  IndexedPicture picture{width, height,
                         std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 1)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t& p = picture.pixels[static_cast<std::size_t>(y) * width + x];
      // One full-width row of colour 15 halfway down, at row 175 of a 350-row picture.
      if (y == height / 2) p = 15;
      // One speck per row, three columns further right each time and wrapping at the width. Row 5
      // has its speck at x = 15 in colour (15 + 5) % 16 = 4.
      if (x == (y * 3) % width) p = static_cast<std::uint8_t>((x + y) % 16);
      // The last 19 columns of the first sixel band become one-pixel vertical stripes, so
      // neighbouring columns there never share a colour and repeats cannot help.
      if (x > width - 20 && y < 6) p = static_cast<std::uint8_t>(x % 16);
    }
  }
  return picture;
}

TEST(SixelPercent, RoundsToTheNearestWholePercent) {
  EXPECT_EQ(SixelPercent(0), 0);
  // 85 of 255 is 33.3 percent and 170 is 66.7, so the pair tells rounding from truncation, which
  // would give 66 for the second.
  EXPECT_EQ(SixelPercent(85), 33);
  EXPECT_EQ(SixelPercent(170), 67);
  EXPECT_EQ(SixelPercent(255), 100);
}

TEST(AppendSixel, DecodesToThePictureInTheSixteenColours) {
  struct Case {
    // `sent` is the row count handed to the encoder. It may be less than `height`, and the decoded
    // image must then be exactly that high.
    int width, height, sent;
  };
  // Whole bands, a last band of two rows (350), and only the rows asked for.
  for (const Case c :
       {Case{480, 312, 312}, Case{640, 350, 350}, Case{640, 350, 336}, Case{37, 7, 7}}) {
    const IndexedPicture picture = Sample(c.width, c.height);
    std::string out;
    AppendSixel(picture, c.sent, out);
    const auto images = DecodeSixels(out);
    ASSERT_EQ(images.size(), 1U);
    const testing::DecodedSixel& image = images[0];
    ASSERT_EQ(image.error, "") << c.width << "x" << c.sent;
    EXPECT_EQ(image.offset, 0U);
    EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
    EXPECT_EQ(image.aspect_numerator, 1);
    EXPECT_EQ(image.aspect_denominator, 1);
    // The size checks are fatal because the loop below indexes the decoded image by the expected
    // size.
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.sent);
    EXPECT_FALSE(image.ends_with_new_line) << "the cursor stays on the image's last row";
    for (int y = 0; y < c.sent; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_TRUE(image.IsSet(x, y)) << x << "," << y;
        // The decoder yields a colour, not a register number, so it is mapped back to an index
        // before it is compared with the source pixel.
        ASSERT_EQ(EgaColourOf(image.At(x, y)), picture.At(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(AppendSixel, TheRegistersAreTheSameEveryFrame) {
  std::string first, second;
  AppendSixel(Sample(64, 12), 12, first);
  IndexedPicture other = Sample(64, 12);
  // The second picture uses colour 2 alone. An encoder that defined just the colours in use would
  // leave out the other registers and fail below.
  std::fill(other.pixels.begin(), other.pixels.end(), std::uint8_t{2});
  AppendSixel(other, 12, second);
  const auto a = DecodeSixels(first)[0];
  const auto b = DecodeSixels(second)[0];
  for (int c = 0; c < kCgaColours; ++c) {
    ASSERT_TRUE(a.register_defined[static_cast<std::size_t>(c)]);
    EXPECT_EQ(a.registers[static_cast<std::size_t>(c)], b.registers[static_cast<std::size_t>(c)]);
    EXPECT_EQ(EgaColourOf(a.registers[static_cast<std::size_t>(c)]), c);
  }
  // The header up to the first band is the same bytes.
  const std::size_t header = first.find("#0;2;0;0;0");
  ASSERT_NE(header, std::string::npos);
  // 17 is the length of the register 15 definition being searched for, so the compared prefix runs
  // through the whole palette, last digit included.
  const std::size_t palette_end = first.find("#15;2;100;100;100") + 17;
  EXPECT_EQ(first.substr(0, palette_end), second.substr(0, palette_end));
}

TEST(AppendSixel, ARunOfOneColourCostsAFewBytes) {
  const IndexedPicture blank{640, 336, std::vector<std::uint8_t>(640 * 336, 1)};
  std::string out;
  AppendSixel(blank, 336, out);
  // 336 rows make 56 bands of six. With 12 bytes for each and 300 for the palette the limit is 972
  // bytes, while one character per pixel column would need 640 for every band.
  EXPECT_LE(out.size(), 300U + 56U * 12U) << "a palette and one repeat per band";
}

TEST(KittyEncoder, AnIndexedPngOfTheExactColoursPlacedWithoutMovingTheCursor) {
  const IndexedPicture picture = Sample(641, 350);  // an odd width: the last byte half used
  KittyEncoder encoder;
  std::string out;
  encoder.Append(picture, 80, 25, out);
  out += "\x1b[H";
  // The same encoder draws the same picture again after the cursor goes home. Both must decode in
  // full, so nothing kept from the first call may shorten the second.
  encoder.Append(picture, 80, 25, out);
  const auto pictures = DecodeKittyPictures(out);
  ASSERT_EQ(pictures.size(), 2U);
  for (const auto& decoded : pictures) {
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.Key("a"), "T");
    EXPECT_EQ(decoded.Key("f"), "100");
    EXPECT_EQ(decoded.Key("C"), "1") << "the cursor stays: no scroll at the last row";
    EXPECT_EQ(decoded.Key("q"), "2") << "no answers into the keyboard input";
    EXPECT_EQ(decoded.Key("c"), "80");
    EXPECT_EQ(decoded.Key("r"), "25");
    ASSERT_EQ(decoded.width, 641);
    ASSERT_EQ(decoded.height, 350);
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 641; ++x) {
        // PNG carries full 8-bit colour values, so the palette entry must match exactly, without
        // the nearest-colour step that sixel's percentages need.
        ASSERT_EQ(decoded.At(x, y), kCgaPalette[picture.At(x, y)]) << x << "," << y;
      }
    }
  }
  // Chunks of at most 4096 base64 bytes.
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos;
       at = out.find("\x1b_G", at + 1)) {
    const std::size_t semicolon = out.find(';', at);
    // The payload lies between the semicolon and the closing escape, and the 1 taken off is the
    // semicolon itself.
    EXPECT_LE(out.find("\x1b\\", at) - semicolon - 1, 4096U);
  }
}

}  // namespace
}  // namespace korax
