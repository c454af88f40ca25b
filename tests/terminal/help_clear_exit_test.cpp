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
using testing::Padded;
using testing::Rig;
using testing::Row;
using testing::RunTerminal;
using testing::ScriptedPeer;

ScreenSaveBuffer Snapshot(const TextScreen& screen) {
  ScreenSaveBuffer cells{};
  screen.SaveRect(1, 1, kScreenColumns, kScreenRows, cells);
  return cells;
}

TEST(HelpBox, CoversColumnsTwentyToSixtyThreeOfRowsFourToNineteen) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Key(keys::kF4);  // the script ends while the box is shown
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  const TextScreen& s = rig.k.screen;
  EXPECT_EQ(Row(s, 4, 20, 44), "---------------- help  menu ----------------");
  EXPECT_EQ(Row(s, 5, 20, 44), "| F1: exit from korax                      |");
  EXPECT_EQ(Row(s, 14, 20, 44), "| Ctrl+Break: abnormal exit from korax     |");
  EXPECT_EQ(Row(s, 18, 20, 44), "---------------- help   end ----------------");
  EXPECT_EQ(Row(s, 19, 20, 44), "**** press enter to exit from help menu ****");
  for (int row = 4; row <= 19; ++row) {
    EXPECT_EQ(s.At(20, row).attr, 0x31) << row;
    EXPECT_EQ(s.At(63, row).attr, 0x31) << row;
    // The window is not cleared: cells beside and below the text keep the terminal's.
    EXPECT_EQ(s.At(19, row).attr, 0x71) << row;
    EXPECT_EQ(s.At(64, row).attr, 0x71) << row;
  }
  EXPECT_EQ(s.At(20, 20).attr, 0x71);
  EXPECT_EQ(Row(s, 24, 1, 10), " F1 Exit  ");  // below the box, untouched
}

TEST(HelpBox, OnlyEnterClosesItAndTheScreenUnderneathComesBack) {
  ScriptedPeer peer;
  Rig rig(&peer);
  rig.keys.Enter().Enter().Type("xq").Bytes({27}).Key(keys::kF1).Key(keys::kF4).Enter();
  EXPECT_EQ(rig.Run([](Korax& k) {
    AskPortAndDrawScreen(k);
    k.screen.MoveCursor(44, 8);
    const ScreenSaveBuffer before = Snapshot(k.screen);
    ShowHelp(k);
    EXPECT_EQ(Snapshot(k.screen), before);
    EXPECT_EQ(k.screen.HardwareCursor(), (Place{44, 8}));
    EXPECT_EQ(k.screen.Attribute(), 0x71);
  }),
            testing::kReturned);
}

TEST(ClearScreen, RedrawsTheLayoutAndDropsTransientRows) {
  ScriptedPeer peer;
  Rig fresh(&peer);
  DefaultPort(fresh.keys);
  EXPECT_EQ(RunTerminal(fresh), testing::kScriptDone);

  ScriptedPeer peer2;
  peer2.Answer("1:#05", "250\r");
  Rig rig(&peer2);
  DefaultPort(rig.keys).Type("1:#05\r").Idle().Key(keys::kF2);
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(rig.port.SentText(), "1:#05\r\r");
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row == 1) continue;
    const std::string expected = row == 6 ? Padded("") : Row(fresh.k.screen, row);
    EXPECT_EQ(Row(rig.k.screen, row), expected) << row;
    for (int col = 1; col <= kScreenColumns; ++col) {
      if (row == 6) continue;
      ASSERT_EQ(rig.k.screen.At(col, row).attr, fresh.k.screen.At(col, row).attr)
          << col << "," << row;
    }
  }
  // The prefix of the last line is drawn again, black like the directory.
  EXPECT_EQ(Row(rig.k.screen, 1, 70, 11), "Axis 1:    ");
  EXPECT_EQ(rig.k.screen.At(75, 1).attr, 0x70);
  EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8}));
}

TEST(TerminalLoop, ALoneCrFollowsEachScreenTool) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    const char* after;  // keys the tool itself takes
  } cases[] = {
      {"F2", keys::kF2, ""},
      {"F4", keys::kF4, "\r"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    peer.Answer("", "ok\r");
    Rig rig(&peer);
    DefaultPort(rig.keys).Type("x\r").Idle().Key(c.scan).Type(c.after);
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.name;
    EXPECT_EQ(rig.port.SentText(), "x\r\r") << c.name;
    const LineBuffer& newest = rig.k.HistoryRing[static_cast<std::size_t>(rig.k.HistoryIndex)];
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
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);

  Rig rig2(&peer);
  DefaultPort(rig2.keys).Type("abc\r").Idle().Key(keys::kF1);
  EXPECT_EQ(RunTerminal(rig2), 0);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      ASSERT_EQ(rig2.k.screen.At(col, row), (Cell{' ', 0x07})) << col << "," << row;
    }
  }
}

TEST(BreakHandler, CtrlBreakEndsWithTheMessageAndLeavesTheScreen) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Type("#05\r").Idle().Break();
  EXPECT_EQ(RunTerminal(rig), kBreakExitStatus);
  EXPECT_EQ(kBreakExitStatus, 130);
  EXPECT_STREQ(rig.k.messages.at_exit.data(), "\nControl-Break hit.\tAbort courrent program.\n");
  // Written as a teletype from the cursor at (40, 8): the cells keep their colours.
  EXPECT_EQ(Row(rig.k.screen, 9), Padded("Control-Break hit.      Abort courrent program."));
  EXPECT_EQ(rig.k.screen.At(1, 9).attr, 0x71);
  EXPECT_EQ(Row(rig.k.screen, 8, 30, 13), "Command : #05");
  EXPECT_EQ(Row(rig.k.screen, 1, 1, 25), "Current Working Directory");
}

}  // namespace
}  // namespace korax
