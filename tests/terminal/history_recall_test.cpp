// F5: which slot each press shows, what Enter sends, cancelling, and slots never written.
#include "terminal/history_recall.hpp"

#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "terminal_rig.hpp"

namespace korax {
namespace {

using testing::DefaultPort;
using testing::Rig;
using testing::Row;
using testing::RunTerminal;
using testing::ScriptedPeer;

// Sends c1 to c7; the ring then holds c6 c7 c3 c4 c5 in slots 0 to 4, slot 1 the newest. Each
// line is typed once the one before has gone out.
testing::FakeKeyboard& SendSeven(testing::FakeKeyboard& keys) {
  for (int i = 1; i <= 7; ++i) keys.Type("c" + std::to_string(i) + "\r").Idle();
  return keys;
}

// A key that comes long after everything else has settled, so that a plain key before it is
// seen as a plain key (nothing further waiting) and the script still goes on.
testing::FakeKeyboard& LaterEnter(testing::FakeKeyboard& keys) {
  return keys.At(10 * testing::kNsPerSecond).Enter();
}

TEST(HistoryRecall, RepeatedF5WalksFromNewestToOlderSlotsAndWraps) {
  const std::vector<std::string> shown = {"c7", "c6", "c5", "c4", "c3", "c7", "c6"};
  for (std::size_t presses = 1; presses <= shown.size(); ++presses) {
    ScriptedPeer peer;
    Rig rig(&peer);
    SendSeven(DefaultPort(rig.keys));
    for (std::size_t i = 0; i < presses; ++i) rig.keys.Key(keys::kF5);
    rig.keys.Enter();
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << presses;
    ASSERT_EQ(peer.lines().size(), 8u) << presses;
    EXPECT_EQ(peer.lines()[7], shown[presses - 1]) << presses;
    EXPECT_EQ(Row(rig.k.screen, 8, 40, 3), shown[presses - 1] + " ") << presses;
    // Recall does not move the ring on; the resend goes into the next slot.
    EXPECT_EQ(rig.k.HistoryIndex, 2) << presses;
  }
}

TEST(HistoryRecall, ShowsTheSlotWhileWaitingForAKey) {
  ScriptedPeer peer;
  Rig rig(&peer);
  SendSeven(DefaultPort(rig.keys));
  rig.keys.Key(keys::kF5).Key(keys::kF5);  // script ends while c6 is shown
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(Row(rig.k.screen, 8, 30, 14), "Command : c6  ");
}

TEST(HistoryRecall, PlainKeyCancelsWithALoneCrThatBecomesTheNewestEntry) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Type("c1\r").Idle().Key(keys::kF5).Type("x");
  LaterEnter(rig.keys).Idle().Key(keys::kF5).Enter();
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(rig.port.SentText(), "c1\r\r\r");
  EXPECT_EQ(rig.k.HistoryIndex, 2);
}

TEST(HistoryRecall, ASlotNeverWrittenShowsNothingAndSendsTheByteZero) {
  ScriptedPeer peer;
  Rig rig(&peer);
  // Two lines fill slots 0 and 1; the third press reaches slot 4.
  DefaultPort(rig.keys)
      .Type("a\r")
      .Idle()
      .Type("b\r")
      .Idle()
      .Key(keys::kF5)
      .Key(keys::kF5)
      .Key(keys::kF5)
      .Enter();
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(rig.port.SentText(), std::string("a\rb\r\0", 5));
}

// Before anything was sent the walk starts at slot 4, like any slot never written.
TEST(HistoryRecall, BeforeTheFirstLine) {
  struct Case {
    const char* name;
    bool cancel;
    std::string sent;
  } cases[] = {{"enter", false, std::string("\0", 1)}, {"cancel", true, "\r"}};
  for (const Case& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    DefaultPort(rig.keys).Key(keys::kF5);
    if (c.cancel) {
      LaterEnter(rig.keys.Type("q"));
    } else {
      rig.keys.Enter();
    }
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.name;
    EXPECT_EQ(rig.port.SentText(), c.sent) << c.name;
    EXPECT_EQ(rig.k.HistoryIndex, 0) << c.name;
  }
}

TEST(HistoryRecall, ExtendedKeysOtherThanF5AreIgnored) {
  ScriptedPeer peer;
  Rig rig(&peer);
  DefaultPort(rig.keys).Type("c1\r").Idle().Key(keys::kF5).Key(keys::kUp).Key(keys::kF2).Enter();
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  EXPECT_EQ(rig.port.SentText(), "c1\rc1\r");
}

}  // namespace
}  // namespace korax
