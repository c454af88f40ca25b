// Outside text on a terminal: every control character escaped, everything else as it stands.
#include "text/outside_text.hpp"

#include <gtest/gtest.h>

namespace korax {
namespace {

TEST(TerminalSafe, ControlCharactersAreEscapedAndNothingElse) {
  struct Case {
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      {"/srv/line1.prm", "/srv/line1.prm"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b]2;owned\x07", "\\x1b]2;owned\\x07"},  // a window title set by a name
      {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
      {"\x1f\x20\x7e\x7f", "\\x1f ~\\x7f"},
      {"x\xc2\x9b"
       "31mred",
       "x\\xc2\\x9b31mred"},  // U+009B, CSI in UTF-8
      {"\xc2\x80\xc2\x9d\xc2\x9c\xc2\x9f", "\\xc2\\x80\\xc2\\x9d\\xc2\\x9c\\xc2\\x9f"},
      {"x\x9b"
       "31m",
       "x\\x9b31m"},                               // a raw 0x9B
      {"\x80\x9f\xa0\xff", "\\x80\\x9f\xa0\xff"},  // raw bytes beyond C1 stay
      {"\xc2\xa0\xc3\xa9l\xc3\xa8ve \xe2\x82\xac \xf0\x9f\x9a\x80",
       "\xc2\xa0\xc3\xa9l\xc3\xa8ve \xe2\x82\xac \xf0\x9f\x9a\x80"},
      {"\xc5\x9b", "\xc5\x9b"},            // a letter whose second byte is 0x9B
      {"\xe0\x82\x9b", "\xe0\\x82\\x9b"},  // an overlong U+009B is no character
      {"\xc2", "\xc2"},                    // a cut character
      {"back\\x1b", "back\\x1b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.shown;
    EXPECT_EQ(TerminalSafe(TerminalSafe(c.text)), c.shown) << "twice: " << c.shown;
  }
}

TEST(TerminalSafe, ALimitNeverCutsAnEscapeOrACharacter) {
  EXPECT_EQ(TerminalSafe("ab\x1b"
                         "cd",
                         5),
            "ab");
  EXPECT_EQ(TerminalSafe("ab\x1b"
                         "cd",
                         6),
            "ab\\x1b");
  EXPECT_EQ(TerminalSafe("a\xc3\xa9", 2), "a");
  EXPECT_EQ(TerminalSafe("a\xc3\xa9", 3), "a\xc3\xa9");
}

}  // namespace
}  // namespace korax
