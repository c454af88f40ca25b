// F4's help box, F2's redraw, F1's orderly end, Ctrl-Break's immediate end, and the lone CR
// that follows a tool.
#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "terminal/break_handler.hpp"
#include "terminal/help_box.hpp"
#include "terminal_rig.hpp"

namespace korax {
namespace {

using testing::DefaultPort;
using testing::Picture;
using testing::Rig;
using testing::Row;
using testing::Rows;
using testing::RunTerminal;
using testing::SameScreen;
using testing::ScreenShows;
using testing::ScriptedPeer;

// The terminal's colours and the help box's blue on cyan.
const testing::Legend kHelpLegend = {{'b', 0x71}, {'r', 0x74}, {'k', 0x70}, {'c', 0x31}};

// The box is 44 columns wide and 16 rows high. The picture takes in rows 2 to 25, so it also
// proves that the cells around the box and the key list at the bottom are untouched.
TEST(HelpBox, CoversColumnsTwentyToSixtyThreeOfRowsFourToNineteen) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Key(keys::kF4);  // the script ends while the box is shown
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  // Below the directory row: the box over the terminal screen, which it does not clear.
  const Picture box{
      .text = R"(


                   ---------------- help  menu ----------------
                   | F1: exit from korax                      |
                   | F2: clear screen                         |
                   | F3: graphic mode switch         (ON/OFF) |
                   | F4: help menu                            |
                   | F5: history key                          |
                   | F6: copy a file to RS232                 |
                   | F7: check & set system parameters        |
                   | F8: check TELK status                    |
                   | F9: check & set data tables              |
                   | Ctrl+Break: abnormal exit from korax     |
                   | BH: set baud rate to 9600bps             |
                   | BM: set baud rate to 4800bps             |
                   | BL: set baud rate to 1200bps             |
                   ---------------- help   end ----------------
                   **** press enter to exit from help menu ****




 F1 Exit  F2 Clear  F3 Graphic  F4 Help  F5 History  F6 Copy File  F7 Parameter
 F8 Status  F9 Data Table
)",
      .attributes = R"(
b
b
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
bbbbbbbbbbbbbbbbbbbccccccccccccccccccccccccccccccccccccccccccccb
b
b
b
b
brrbkkkkbbrrbkkkkkbbrrbkkkkkkkbbrrbkkkkbbrrbkkkkkkkbbrrbkkkkkkkkkbbrrbkkkkkkkkkb
brrbkkkkkkbbrrbkkkkkkkkkkb
)",
      .legend = kHelpLegend,
      .area = Rows(2, 25),
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, box));
}

TEST(HelpBox, OnlyEnterClosesItAndTheScreenUnderneathComesBack) {
  ScriptedPeer peer;
  Rig rig(&peer);
  // The first two Enters answer the start-up questions. The box must then swallow x, q, Esc, F1
  // and F4, and close on the last Enter.
  rig.keys.Enter().Enter().Type("xq").Bytes({27}).Key(keys::kF1).Key(keys::kF4).Enter();
  EXPECT_EQ(rig.Run([](Korax& k) {
    AskPortAndDrawScreen(k);
    // Start-up leaves the cursor at (40, 8). Moving it to column 44 shows that the help restores
    // the place it found and not a fixed one.
    k.screen.MoveCursor(44, 8);
    // A full copy taken before the box is drawn, to compare cell by cell afterwards.
    const TextScreen before = k.screen;
    ShowHelp(k);
    EXPECT_TRUE(SameScreen(k.screen, before));
    EXPECT_EQ(k.screen.HardwareCursor(), (Place{44, 8}));
    // The box is drawn in 0x31, so the terminal's current attribute has to be put back too, or
    // later text would appear in the box's colours.
    EXPECT_EQ(k.screen.Attribute(), 0x71);
  }),
            testing::kReturned);
}

TEST(ClearScreen, RedrawsTheLayoutAndDropsTransientRows) {
  ScriptedPeer peer;
  peer.Answer("1:#05", "250\r");
  Rig rig(&peer);
  DefaultPort(rig.keys).Type("1:#05\r").Idle().Key(keys::kF2);
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(rig.port.SentText(), "1:#05\r\r");
  // Below the directory row: the layout as start-up draws it, without row 6's message, the
  // sent line and its answer.
  const Picture layout = testing::TerminalLayout();
  EXPECT_TRUE(ScreenShows(rig.k.screen, layout));
  // The prefix of the last line is drawn again, black like the directory.
  const Picture prefix{
      .text = "Axis 1:",
      .attributes = "rrrrbkkb",
      .legend = testing::kTerminalLegend,
      .area = {70, 1, 80, 1},
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, prefix));
}

TEST(TerminalLoop, ALoneCrFollowsEachScreenTool) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    // F4 needs an Enter to close its box, while F2 returns by itself.
    const char* after;  // keys the tool itself takes
  } cases[] = {
      {"F2", keys::kF2, ""},
      {"F4", keys::kF4, "\r"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    // The empty question matches a line that is only a CR. "x" gets no answer, so an "ok" on the
    // screen can come only from the CR after the tool.
    peer.Answer("", "ok\r");
    Rig rig(&peer);
    DefaultPort(rig.keys).Type("x\r").Idle().Key(c.scan).Type(c.after);
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.name;
    // Exactly two CRs: one ends "x", one follows the tool. If the Enter that closes the help box
    // leaked through to the terminal, a third would be sent.
    EXPECT_EQ(rig.port.SentText(), "x\r\r") << c.name;
    const LineBuffer& newest = rig.k.HistoryRing[static_cast<std::size_t>(rig.k.HistoryIndex)];
    // The lone CR is kept in the history like a typed line. "x" takes entry 0 and the CR entry 1,
    // so the index below is 1.
    EXPECT_EQ(newest[0], kCr) << c.name;
    EXPECT_EQ(rig.k.HistoryIndex, 1) << c.name;
    // The answer to that CR shows on the answer line.
    EXPECT_EQ(Row(rig.k.screen, 10, 40, 3), "ok ") << c.name;
  }
}

TEST(ExitProgram, F1EndsWithStatusZeroOnACleanScreen) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Type("abc").Key(keys::kF1);  // a key inside a line is part of it
  // F1 after an unfinished "abc" must not end the program, so the run goes on until the script has
  // no more keys. A real exit would return 0, as in the second half.
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);

  Rig rig2(&peer);
  // Here Enter has ended the line, so F1 arrives with no line open and acts as the exit key.
  DefaultPort(rig2.keys).Type("abc\r").Idle().Key(keys::kF1);
  EXPECT_EQ(RunTerminal(rig2), 0);
  // The whole screen is compared with a newly made one, so leftover text or colour in any cell
  // fails.
  EXPECT_TRUE(SameScreen(rig2.k.screen, TextScreen{})) << "blanks in light grey on black";
}

TEST(BreakHandler, CtrlBreakEndsWithTheMessageAndLeavesTheScreen) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Type("#05\r").Idle().Break();
  EXPECT_EQ(RunTerminal(rig), kBreakExitStatus);
  // The comparison above would pass for whatever value the constant had, so the number that
  // callers see is pinned separately.
  EXPECT_EQ(kBreakExitStatus, 130);
  // The leading line feed moves the message from the command row to row 9. The tab follows 18
  // characters and runs to the next stop, so the second sentence starts at column 25, as the
  // picture below shows.
  EXPECT_STREQ(rig.k.messages.at_exit.data(), "\nControl-Break hit.\tAbort courrent program.\n");
  // Written as a teletype from the cursor at (40, 8): the cells keep their colours.
  const Picture message{
      .text = R"(
                             Command : #05
Control-Break hit.      Abort courrent program.
)",
      .attributes = R"(
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrb
b
)",
      .legend = testing::kTerminalLegend,
      .area = Rows(8, 9),
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, message));
  // Unlike F1, the break clears nothing: the directory row is still at the top, just as the sent
  // "#05" is still on the command line.
  EXPECT_EQ(Row(rig.k.screen, 1, 1, 25), "Current Working Directory");
}

}  // namespace
}  // namespace korax
