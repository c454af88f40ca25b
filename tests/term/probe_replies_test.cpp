// The terminal's answers to the graphics query.
#include "term/probe_replies.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korax {
namespace {

TEST(TerminalProbe, ReadsTheAnswers) {
  struct Case {
    const char* name;
    std::string replies;
    bool done, sixel, kitty;
    std::string typed;
  };
  // The final `c` of the attribute report completes the exchange, even when a kitty answer came
  // before it. Sixel needs a whole attribute equal to 4, and kitty needs OK.
  const std::vector<Case> cases = {
      {"xterm with sixel", "\033[?63;1;2;4;6;9;15;22c", true, true, false, ""},
      {"kitty", "\033_Gi=31;OK\033\\\033[?62;c", true, false, true, ""},
      {"kitty refusing", "\033_Gi=31;ENOTSUPPORTED:no\033\\\033[?62;c", true, false, false, ""},
      {"plain VT100", "\033[?1;2c", true, false, false, ""},
      {"attribute 14 is not 4", "\033[?62;14c", true, false, false, ""},
      {"keys around the answer", "ab\033[?62;4cq", true, true, false, "abq"},
      {"answer not complete yet", "\033[?62;4", false, false, false, ""},
  };
  for (const Case& c : cases) {
    TerminalAbilities abilities;
    std::string typed;
    EXPECT_EQ(ParseProbeReplies(c.replies, abilities, typed), c.done) << c.name;
    // An unfinished answer promises only the false result, so the outputs are not compared.
    if (!c.done) continue;
    EXPECT_EQ(abilities.sixel, c.sixel) << c.name;
    EXPECT_EQ(abilities.kitty, c.kitty) << c.name;
    // Bytes outside the replies are the user's keys and must survive in order: "ab" before and "q"
    // after give "abq".
    EXPECT_EQ(typed, c.typed) << c.name;
  }
}

}  // namespace
}  // namespace korax
