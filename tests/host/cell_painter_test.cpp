// The painter's bytes for glyphs: UTF-8 for a UTF-8 terminal, ASCII look-alikes for one that
// takes no UTF-8, so boxes, blocks and the strip chart stay readable there.
#include "host/cell_painter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korax {
namespace {

// The bytes a fresh painter writes for one row of glyphs, the rest of the screen blank.
std::string PaintedRow(bool utf8, const std::u32string& glyphs) {
  TermFrame frame{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) frame[i].ch = glyphs[i];
  CellPainter painter(ColourDepth::k16, utf8);
  std::string out;
  painter.Paint(frame, Place{1, 1}, out);
  return out;
}

TEST(CellPainter, GlyphsWithoutUtf8AreAsciiLookAlikes) {
  struct Case {
    char32_t glyph;
    char shown;
  };
  const Case cases[] = {
      {U'A', 'A'},      {U'\u2500', '-'}, {U'\u2550', '-'}, {U'\u2502', '|'},
      {U'\u2551', '|'}, {U'\u250C', '+'}, {U'\u256C', '+'}, {U'\u2588', '#'},
      {U'\u2591', '#'}, {U'\u25A0', '#'}, {U'\u2800', ' '}, {U'\u2847', '*'},
      {U'\u25BA', '>'}, {U'\u2191', '^'}, {U'\u00E9', '?'}, {U'\u00A0', ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiStandIn(c.glyph), c.shown) << static_cast<std::uint32_t>(c.glyph);
  }
  const std::string out = PaintedRow(false, U"\u250C\u2500\u2510x\u00E9");
  for (const char byte : out) EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << out;
  EXPECT_NE(out.find("+-+x?"), std::string::npos) << out;
}

TEST(CellPainter, GlyphsWithUtf8AreEncoded) {
  const std::string out = PaintedRow(true, U"\u250C\u00E9\u2847x");
  EXPECT_NE(out.find("\xE2\x94\x8C\xC3\xA9\xE2\xA1\x87x"), std::string::npos) << out;
}

}  // namespace
}  // namespace korax
