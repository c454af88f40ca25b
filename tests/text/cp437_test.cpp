// The code page 437 glyph table, both ways.
#include "text/cp437.hpp"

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

// Linux names and paths (UTF-8, or any bytes) as the PC shows them: one PC character for each
// character, the stand-in for what the code page lacks.
TEST(Cp437, LinuxTextShowsInPcLetters) {
  const struct {
    std::string linux_text, shown;
  } cases[] = {
      {"/home/anna/caf\xc3\xa9-Gr\xc3\xb6\xc3\x9f"
       "e",
       "/home/anna/caf\x82-Gr\x94\xe1"
       "e"},
      {"M\xc3\xbcller.PRM", "M\x81ller.PRM"},
      {"\xc3\x85ngstr\xc3\xb6m \xc3\x91"
       "and\xc3\xba",
       "\x8fngstr\x94m \xa5"
       "and\xa3"},
      {"\xce\xa3\xcf\x83\xce\xa6\xcf\x86", "\xe4\xe5\xe8\xed"},  // the Greek the PC has
      {"\xe2\x82\xac"
       "uro \xc3\x80 \xe6\x97\xa5",
       "?uro ? ?"},  // letters it lacks
      {"a\nb\rc\x7f"
       "d",
       "a?b?c?d"},  // never a control byte
      {"\xfc"
       "ber",
       "?ber"},                                                   // a Latin-1 byte
      {"x\xe2\x82", "x??"},                                       // a cut character
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "?? ??? ????"},  // overlong, surrogate, too big
      {"\xc2\xa0\xc2\xb0", "\xff\xf8"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437FromLinux(c.linux_text), c.shown) << c.linux_text;
}

// Typed names in PC characters become UTF-8 names, and every letter shown comes back as itself.
TEST(Cp437, TypedNamesBecomeUtf8AndEveryLetterRoundTrips) {
  const struct {
    std::string typed, linux_name;
  } cases[] = {
      {"\x81n\x8b.prm", "\xc3\xbcn\xc3\xaf.prm"},
      {"A:\\CAF\x90\\Gr\x94\xe1"
       "e.PRM",
       "A:\\CAF\xc3\x89\\Gr\xc3\xb6\xc3\x9f"
       "e.PRM"},
      {"\xc4\xb3\xdb", "\xe2\x94\x80\xe2\x94\x82\xe2\x96\x88"},
      {"plain ASCII ~", "plain ASCII ~"},
      {"\x01\x7f", "\x01\x7f"},  // control bytes stay bytes
  };
  for (const auto& c : cases) EXPECT_EQ(LinuxFromCp437(c.typed), c.linux_name) << c.typed;
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;
    const std::string one(1, static_cast<char>(code));
    EXPECT_EQ(Cp437FromLinux(LinuxFromCp437(one)), one) << code;
  }
}

// The case-blind find of a typed name among Linux names.
TEST(Cp437, TypedNamesFindLinuxNamesWhateverTheCase) {
  const struct {
    std::string typed, linux_name;
    bool matches;
  } cases[] = {
      {"m\x81ller.prm", "M\xc3\xbcller.PRM", true},
      {"M\x9aLLER.PRM", "m\xc3\xbcller.prm", true},
      {"\x82t\x82", "\xc3\x89T\xc3\x89", true},
      {"\x87\x91\x86\xa4\x84\x94", "\xc3\x87\xc3\x86\xc3\x85\xc3\x91\xc3\x84\xc3\x96", true},
      {"\xe5\xed", "\xce\xa3\xce\xa6", true},
      {"\x85", "\xc3\x80", true},  // a capital the PC lacks still folds to its small letter
      {"\x98", "\xc5\xb8", true},
      {"a", "\xc3\xa0", false},  // accents are letters of their own
      {"cafe", "caf\xc3\xa9", false},
      {"?uro",
       "\xe2\x82\xac"
       "uro",
       true},  // the stand-in reaches what it stands for
      {"?ber",
       "\xfc"
       "ber",
       true},
      {"?uro", "Euro", false},
      {"a?c", "a?c", true},
      {"ab", "abc", false},
      {"abc", "ab", false},
      {"\x81", "\xc3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437NameMatches(c.typed, c.linux_name), c.matches) << c.typed << " " << c.linux_name;
  }
}

}  // namespace
}  // namespace korax
