// The real korax on terminals that the system does not describe (a close known description
// stands in, the screen works in it, and the end says which one was used) and on one without
// colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

// Every row one after the other, so a line that wrapped reads as it was written.
std::string ScreenText(const TerminalSession& s) {
  std::string text;
  for (int row = 1; row <= s.rows(); ++row) text += s.Row(row);
  return text;
}

TEST(TerminalTypes, AKnownDescriptionStandsInForAMissingOneAndTheEndSaysWhich) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  const struct {
    const char* term;
    const char* stand_in;
    int red;  // the palette index of the labels' red in that description
  } cases[] = {
      {"korax-no-such-terminal", "xterm-256color", 124},
      {"korax-no-such-16color", "xterm", 1},
  };
  for (const auto& c : cases) {
    ScratchDir dir("types");
    auto s = StartAtTerminalScreen({"--simulate"}, dir.path(), "\r", {{"TERM", c.term}});
    ASSERT_NE(s, nullptr) << c.term;
    EXPECT_EQ(s->Text(30, 8, 10), "Command : ") << c.term;
    EXPECT_EQ(s->Foreground(30, 8).index, c.red) << c.term;
    s->Send(kF1);
    EXPECT_EQ(s->WaitForExit(), 0) << c.term << "\n" << s->Dump();
    const std::string note =
        std::string("korax: this system has no terminal description for TERM=") + c.term + "; " +
        c.stand_in + "'s was used instead (the package ncurses-term has many more)";
    EXPECT_TRUE(s->WaitUntil([&] { return ScreenText(*s).find(note) != std::string::npos; }))
        << c.term << "\n"
        << s->Dump();
    EXPECT_FALSE(s->AltScreen()) << c.term;
  }
}

// A VT100 has no colours: the terminal screen is shown in reverse video, its labels underlined.
TEST(TerminalTypes, ATerminalWithoutColoursShowsAttributes) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("types");
  auto s = StartAtTerminalScreen({"--simulate"}, dir.path(), "\r", {{"TERM", "vt100"}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Text(30, 8, 10), "Command : ");
  EXPECT_TRUE(s->Reverse(30, 8) && s->Underline(30, 8)) << s->Dump();
  EXPECT_TRUE(s->Reverse(60, 12) && !s->Underline(60, 12)) << s->Dump();
  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
  EXPECT_EQ(ScreenText(*s).find("korax:"), std::string::npos) << s->Dump();
}

}  // namespace
}  // namespace korax::e2e
