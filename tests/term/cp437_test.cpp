// The code page 437 glyph table, both ways.
#include "term/cp437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace korax {
namespace {

TEST(Cp437, GlyphsOfTheControlRangeAndTheHighHalf) {
  const std::vector<std::pair<int, char32_t>> cases = {
      {0, U' '},        {1, U'\u263A'},   {3, U'\u2665'},   {13, U'\u266A'},  {27, U'\u2190'},
      {28, U'\u221F'},  {29, U'\u2194'},  {30, U'\u25B2'},  {31, U'\u25BC'},  {32, U' '},
      {'A', U'A'},      {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'},
      {156, U'\u00A3'}, {176, U'\u2591'}, {196, U'\u2500'}, {219, U'\u2588'}, {224, U'\u03B1'},
      {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& [code, glyph] : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(code)), glyph) << code;
  }
}

TEST(Cp437, EveryCodeHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && (glyph < 0x7F || glyph >= 0xA0)) << code;
    EXPECT_TRUE(seen.insert(glyph).second) << "duplicate glyph for " << code;
  }
}

TEST(Cp437, TypedCharactersMapBack) {
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
  }
  EXPECT_EQ(UnicodeToCp437(U'a'), 'a');
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign is not on the PC
  EXPECT_EQ(UnicodeToCp437(U'\u0085'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), std::nullopt);  // the face is a control code's glyph
}

}  // namespace
}  // namespace korax
