// Which known terminal descriptions stand in for a terminal whose own is missing.
#include "host/terminal_modes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korax {
namespace {

TEST(TerminfoStandIns, CloseKnownDescriptionsFirstNeverMoreColoursThanTheNameSays) {
  using Entries = std::vector<std::string>;
  const Entries kAll = {"xterm-256color", "xterm", "vt100"};
  const struct {
    const char* term;
    Entries stand_ins;
  } cases[] = {
      {"xterm-kitty", kAll},
      {"alacritty", kAll},
      {"foot", kAll},
      {"tmux-256color", kAll},
      {"xterm-16color", {"xterm", "vt100"}},
      {"rxvt-unicode-88color", {"xterm", "vt100"}},
      {"xterm-color", {"xterm", "vt100"}},
      {"xterm-mono", {"vt100"}},
      {"vt420-m", {"vt100"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminfoStandIns(c.term), c.stand_ins) << c.term;
}

}  // namespace
}  // namespace korax
