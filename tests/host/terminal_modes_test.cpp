// Which known terminal descriptions stand in for a terminal whose own is missing, and what the
// terminal modes take from terminfo for the painter: the erase sequences only in the ANSI forms
// the painter writes, and whether erasing paints the current background.
#include "host/terminal_modes.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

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

TEST(TerminalModes, EraseAbilitiesComeFromTerminfo) {
  struct Case {
    const char* term;
    EraseAbilities erase;
  };
  const Case cases[] = {
      {"xterm-256color", {true, true, true, true}},
      {"linux", {true, true, true, true}},
      {"screen-256color", {false, true, true, false}},  // no ech, no bce
      {"vt100", {false, false, false, false}},          // el and ed carry padding
  };
  for (const Case& c : cases) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
      TerminalModes modes(slave, slave);
      EXPECT_EQ(modes.erase(), EraseAbilities{}) << "not started";
      ASSERT_TRUE(modes.Start(c.term)) << c.term;
      EXPECT_EQ(modes.erase(), c.erase) << c.term;
    }
    close(master);
    close(slave);
  }
}

// A type this system has no description for: a known one stands in, and what terminfo gave is
// all given back (the sanitizer run checks leaks, so a description kept is a failure there).
TEST(TerminalModes, AMissingDescriptionIsStoodInForAndNothingOfItIsKept) {
  const struct {
    const char* term;
    const char* stand_in;  // empty: none at all
  } cases[] = {
      {"korax-no-such-terminal", "xterm-256color"},
      {"korax-no-such-16color", "xterm"},
      {"xterm-256color", ""},
  };
  for (const auto& c : cases) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
      TerminalModes modes(slave, slave);
      ASSERT_TRUE(modes.Start(c.term)) << c.term;
      EXPECT_EQ(modes.fallback(), c.stand_in) << c.term;
      modes.Restore();
    }
    close(master);
    close(slave);
  }
}

}  // namespace
}  // namespace korax
