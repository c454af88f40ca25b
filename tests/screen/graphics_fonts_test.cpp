// Reading the font files: the stroked .jhf font, PSF console fonts and gzip data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/bitmap_font.hpp"
#include "screen/font_files.hpp"
#include "screen/stroke_font.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

// --- stroked font ---

std::string GlyphLine(int number, std::string_view pairs) {
  std::array<char, 16> head{};
  std::snprintf(head.data(), head.size(), "%5d%3d", number, static_cast<int>(pairs.size() / 2));
  return std::string(head.data()) + std::string(pairs) + "\n";
}

// 95 glyphs; 'A' has two strokes, every other glyph is a bare advance of 10.
std::string SmallFont(std::string_view a_line) {
  std::string text;
  for (int ch = 32; ch < 127; ++ch) {
    text += ch == 'A' ? std::string(a_line) : GlyphLine(ch, "MW");
  }
  return text;
}

TEST(StrokeFontParse, ReadsExtentsStrokesAndPenUps) {
  StrokeFont font;
  ASSERT_TRUE(font.Parse(SmallFont(GlyphLine(1, "MWRMNV RPSTS"))));
  const StrokeGlyph& a = font.Glyph('A');
  EXPECT_EQ(a.left, -5);
  EXPECT_EQ(a.right, 5);
  const auto points = font.Points(a);
  ASSERT_EQ(points.size(), 5U);
  EXPECT_EQ(points[0].x, 0);
  EXPECT_EQ(points[0].y, -5);
  EXPECT_EQ(points[1].x, -4);
  EXPECT_EQ(points[1].y, 4);
  EXPECT_TRUE(points[2].pen_up);
  EXPECT_EQ(points[4].x, 2);
  EXPECT_EQ(points[4].y, 1);
  EXPECT_EQ(font.Advance("AB"), 20);
  // Characters the font has no glyph for draw as '?'.
  EXPECT_EQ(&font.Glyph(0xC9), &font.Glyph('?'));
}

TEST(StrokeFontParse, GlyphRecordsContinueAcrossLines) {
  StrokeFont whole, split;
  ASSERT_TRUE(whole.Parse(SmallFont(GlyphLine(1, "MWRMNV RPSTS"))));
  // The count covers the pairs on the next line, even one cut in two.
  ASSERT_TRUE(split.Parse(SmallFont("    1  6MWRMN\nV RPST\r\nS\n")));
  const auto a = whole.Points(whole.Glyph('A'));
  const auto b = split.Points(split.Glyph('A'));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].pen_up, b[i].pen_up);
  }
  EXPECT_EQ(split.Glyph('B').right, 5);  // the glyphs after it still line up
}

TEST(StrokeFontParse, RefusesDamagedText) {
  std::string short_font;
  for (int ch = 32; ch < 126; ++ch) short_font += GlyphLine(ch, "MW");
  const std::string cases[] = {
      short_font,                           // one glyph short of '~'
      SmallFont("    1  9MWRMNV RPSTS\n"),  // count runs past the data
      SmallFont("    1  3MWR\x01NV\n"),     // a control byte as a coordinate
      SmallFont("   x1  3MWRMNV\n"),        // a letter in the number
      SmallFont("    1  2MWRMNV\n"),        // more pairs than counted
      "",
  };
  for (const std::string& text : cases) {
    StrokeFont font;
    EXPECT_FALSE(font.Parse(text)) << text.substr(0, 40);
    EXPECT_FALSE(font.loaded());
  }
}

// --- PSF console fonts ---

void Rows(std::vector<std::uint8_t>& data, std::uint8_t value) {
  for (int r = 0; r < kGlyphHeight; ++r) data.push_back(value);
}

void Le16(std::vector<std::uint8_t>& data, unsigned v) {
  data.push_back(static_cast<std::uint8_t>(v));
  data.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Le32(std::vector<std::uint8_t>& data, unsigned v) {
  Le16(data, v & 0xFFFF);
  Le16(data, v >> 16);
}

BitmapFont::Rows Filled(std::uint8_t value) {
  BitmapFont::Rows rows;
  rows.fill(value);
  return rows;
}

TEST(BitmapFontParse, Psf1UnicodeTablePlacesGlyphsInPcOrder) {
  std::vector<std::uint8_t> data = {0x36, 0x04, 0x02, kGlyphHeight};
  for (int g = 0; g < 256; ++g) Rows(data, static_cast<std::uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    if (g == 7) Le16(data, 0x2554);  // the double-line corner, PC byte 0xC9
    if (g == 9) {                    // 'A' only as part of a sequence: not a match
      Le16(data, 0xFFFE);
      Le16(data, 'A');
      Le16(data, 0x0301);
    }
    if (g == 0x61) Le16(data, 'A');
    Le16(data, 0xFFFF);
  }
  BitmapFont font;
  ASSERT_TRUE(font.Parse(data));
  EXPECT_EQ(font.Glyph(0xC9), Filled(7));
  EXPECT_EQ(font.Glyph('A'), Filled(0x61));
  EXPECT_EQ(font.Glyph('B'), Filled(0));  // not in the font: blank
  EXPECT_TRUE(font.Lit('A', 1, 0));       // 0x61 = .##....#
  EXPECT_FALSE(font.Lit('A', 0, 0));
  EXPECT_FALSE(font.Lit('A', 8, 0));  // outside the cell
}

TEST(BitmapFontParse, Psf2Utf8TableAndSecondChoices) {
  std::vector<std::uint8_t> data = {0x72, 0xB5, 0x4A, 0x86};
  for (unsigned v : {0U, 32U, 1U, 4U, unsigned{kGlyphHeight}, unsigned{kGlyphHeight}, 8U}) {
    Le32(data, v);
  }
  for (std::uint8_t g : {0x11, 0x22, 0x33, 0x44}) Rows(data, g);
  const std::vector<std::uint8_t> table = {'A', 0xFF, 0xE2, 0x95, 0x94, 0xFF, 0xFE,
                                           'B', 0xFF, 0xE2, 0x96, 0xB6, 0xFF};
  data.insert(data.end(), table.begin(), table.end());
  BitmapFont font;
  ASSERT_TRUE(font.Parse(data));
  EXPECT_EQ(font.Glyph('A'), Filled(0x11));
  EXPECT_EQ(font.Glyph(0xC9), Filled(0x22));
  EXPECT_EQ(font.Glyph('B'), Filled(0));
  EXPECT_EQ(font.Glyph(0x10), Filled(0x44));  // the PC's right pointer, from its look-alike
}

TEST(BitmapFontParse, FontWithoutTableIsInPcOrderAndOtherShapesAreRefused) {
  std::vector<std::uint8_t> plain = {0x36, 0x04, 0x00, kGlyphHeight};
  for (int g = 0; g < 256; ++g) Rows(plain, static_cast<std::uint8_t>(g));
  BitmapFont font;
  ASSERT_TRUE(font.Parse(plain));
  EXPECT_EQ(font.Glyph(0xC9), Filled(0xC9));

  std::vector<std::uint8_t> tall = {0x36, 0x04, 0x00, 16};
  tall.resize(4 + 256 * 16);
  std::vector<std::uint8_t> cut(plain.begin(), plain.end() - 1);
  std::vector<std::uint8_t> claims_512 = plain;
  claims_512[2] = 0x01;
  for (const auto& bad : {tall, cut, claims_512, std::vector<std::uint8_t>{0x1F, 0x8B}}) {
    BitmapFont refused;
    EXPECT_FALSE(refused.Parse(bad));
    EXPECT_FALSE(refused.loaded());
  }
}

TEST(BitmapFontParse, InstalledConsoleFontGivesThePcGlyphs) {
  BitmapFont font;
  if (!font.LoadDefault()) GTEST_SKIP() << "no 8x14 console font installed";
  auto any = [&](std::uint8_t ch) {
    for (std::uint8_t row : font.Glyph(ch)) {
      if (row != 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(any('A'));
  EXPECT_TRUE(any(0xC9));  // box drawing
  EXPECT_TRUE(any(0xB1));  // shade
  EXPECT_FALSE(any(' '));
  EXPECT_FALSE(any(0));
}

// --- gzip ---

const std::vector<std::uint8_t> kStored = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xff, 0x01, 0x0c, 0x00, 0xf3, 0xff, 0x73, 0x74, 0x6f,
                                           0x72, 0x65, 0x64, 0x20, 0x62, 0x79, 0x74, 0x65, 0x73,
                                           0x78, 0x77, 0xa6, 0x0f, 0x0c, 0x00, 0x00, 0x00};
const std::vector<std::uint8_t> kFixed = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x02, 0xff, 0x4b, 0x04, 0x00, 0x43,
                                          0xbe, 0xb7, 0xe8, 0x01, 0x00, 0x00, 0x00};
// 40 numbered lines, packed with dynamic Huffman codes and back references.
const std::vector<std::uint8_t> kDynamic = {
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xff, 0x8d, 0xd4, 0x31, 0x0e, 0xc2,
    0x40, 0x0c, 0x44, 0xd1, 0x9e, 0x53, 0xf8, 0x00, 0x14, 0x78, 0x26, 0x21, 0x50, 0x42, 0xda,
    0x5c, 0x63, 0x23, 0x68, 0x92, 0x22, 0x7b, 0x7f, 0x21, 0x44, 0x8f, 0xbf, 0xe4, 0xf2, 0x57,
    0x4f, 0x23, 0x2f, 0xef, 0xad, 0xc5, 0x25, 0xf6, 0x35, 0xfa, 0xab, 0xc5, 0xba, 0x6f, 0x3d,
    0x7a, 0x3b, 0xfa, 0x39, 0x1e, 0xcf, 0xf9, 0x77, 0xa7, 0xe5, 0x9b, 0x64, 0x9d, 0xa8, 0x4e,
    0x5c, 0x27, 0x43, 0x9d, 0x8c, 0x75, 0x72, 0xad, 0x93, 0xa9, 0x4e, 0x6e, 0x75, 0x72, 0x07,
    0x74, 0x84, 0x17, 0xf8, 0x26, 0x00, 0x4e, 0x20, 0x9c, 0x80, 0x38, 0x81, 0x71, 0x02, 0xe4,
    0x04, 0xca, 0x09, 0x98, 0x13, 0x38, 0x0b, 0x38, 0x8b, 0xec, 0x18, 0x38, 0x0b, 0x38, 0x0b,
    0x38, 0x0b, 0x38, 0x0b, 0x38, 0x0b, 0x38, 0x0b, 0x38, 0x0b, 0x38, 0x1b, 0x38, 0x1b, 0x38,
    0x9b, 0x3c, 0x0c, 0xe0, 0x6c, 0xe0, 0x6c, 0xe0, 0x6c, 0xe0, 0x6c, 0xe0, 0x6c, 0xe0, 0xec,
    0xff, 0xce, 0x1f, 0xf7, 0xf6, 0x0b, 0x7a, 0x96, 0x05, 0x00, 0x00};

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string_view Bytes(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes packed as gzip data, as the console font packages ship them.
std::string WriteGzipped(const testing::ScratchDir& dir, const std::string& name,
                         const std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.Path(name);
  gzFile file = gzopen(path.c_str(), "wb9");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  return path;
}

TEST(FontFileRead, GzipDataIsUnpackedAndPlainFilesReadAsTheyStand) {
  std::string lines;
  for (int i = 0; i < 40; ++i)
    lines += "Line " + std::to_string(i) + " of the font test, ABCABCABC\n";
  const std::vector<std::uint8_t> plain = {0x1F, 'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'};
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    std::string text;
  } cases[] = {
      {"stored.gz", kStored, "stored bytes"},  // the three kinds of deflate block
      {"fixed.gz", kFixed, "a"},
      {"dynamic.gz", kDynamic, lines},
      {"rowmant.jhf", plain, Text(plain)},
  };
  const testing::ScratchDir dir("korax-font");
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(ReadFontFile(dir.Write(c.name, Bytes(c.bytes)), out)) << c.name;
    EXPECT_EQ(Text(out), c.text) << c.name;
  }
}

TEST(FontFileRead, DamagedCutMissingOrOversizedFilesAreRefused) {
  std::vector<std::uint8_t> bad_crc = kDynamic;
  bad_crc[bad_crc.size() - 8] ^= 1;
  std::vector<std::uint8_t> bad_body = kDynamic;
  bad_body[40] ^= 0x10;
  const std::vector<std::uint8_t> cut(kDynamic.begin(), kDynamic.begin() + 80);
  const std::vector<std::uint8_t> magic_only = {0x1F, 0x8B};
  const testing::ScratchDir dir("korax-font");
  const struct {
    std::string path;
    std::size_t limit;
  } cases[] = {
      {dir.Write("crc.gz", Bytes(bad_crc)), kFontFileLimit},
      {dir.Write("body.gz", Bytes(bad_body)), kFontFileLimit},
      {dir.Write("cut.gz", Bytes(cut)), kFontFileLimit},
      {dir.Write("magic.gz", Bytes(magic_only)), kFontFileLimit},
      {dir.Write("big.gz", Bytes(kDynamic)), 100},  // unpacks to 1430 bytes
      {dir.Write("big.txt", std::string(101, 'x')), 100},
      {dir.Path("missing.gz"), kFontFileLimit},
      {dir.path().string(), kFontFileLimit},  // a directory
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(ReadFontFile(c.path, out, c.limit)) << c.path;
    EXPECT_TRUE(out.empty()) << c.path;
  }
}

TEST(FontFileRead, ConsoleFontsLoadGzippedOrPlainAndADamagedOneIsPassedOver) {
  std::vector<std::uint8_t> psf = {0x36, 0x04, 0x00, kGlyphHeight};
  for (int g = 0; g < 256; ++g) Rows(psf, static_cast<std::uint8_t>(g));
  const testing::ScratchDir dir("korax-font");
  const std::string good_gz = WriteGzipped(dir, "good.psf.gz", psf);
  std::ifstream packed(good_gz, std::ios::binary);
  std::vector<std::uint8_t> damaged{std::istreambuf_iterator<char>(packed), {}};
  damaged[damaged.size() / 2] ^= 0xFF;
  const std::string good_plain = dir.Write("good.psf", Bytes(psf));
  const std::string bad_gz = dir.Write("bad.psf.gz", Bytes(damaged));
  const struct {
    std::vector<std::string> files;
    bool loads;
  } cases[] = {
      {{good_gz}, true},
      {{good_plain}, true},
      {{bad_gz, good_gz}, true},  // the next file in the list is tried
      {{bad_gz}, false},
  };
  for (const auto& c : cases) {
    SetBitmapFontFiles(c.files);
    BitmapFont font;
    EXPECT_EQ(font.LoadDefault(), c.loads) << c.files[0];
    EXPECT_EQ(font.loaded(), c.loads) << c.files[0];
    if (c.loads) {
      EXPECT_EQ(font.Glyph(0xC9), Filled(0xC9)) << c.files[0];
    }
  }
  SetBitmapFontFiles({});
}

}  // namespace
}  // namespace korax
