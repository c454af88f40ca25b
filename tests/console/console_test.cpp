// Keyboard polling, Ctrl-Break, idle sleeping and the standard streams.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Rig;

TEST(Console, ExtendedKeysArriveAsZeroThenScanCodeWithKeyWaitingBetween) {
  Rig rig;
  rig.keys.Key(keys::kF7).Type("a");
  EXPECT_EQ(ReadKey(rig.k), 0);
  EXPECT_TRUE(KeyWaiting(rig.k));
  EXPECT_EQ(ReadKey(rig.k), 65);
  rig.k.screen.MoveCursor(5, 5);
  EXPECT_EQ(ReadKeyEcho(rig.k), 'a');
  EXPECT_EQ(rig.k.screen.At(5, 5).ch, 'a');
}

TEST(Console, CtrlBreakIsNoticedAtAPollEvenBehindQueuedKeys) {
  Rig rig;
  rig.keys.Type("xyz").Break();
  bool handler_ran = false;
  static bool* flag = nullptr;
  flag = &handler_ran;
  InstallBreakHandler(rig.k, [](Korax&) { *flag = true; });
  EXPECT_EQ(rig.Run([](Korax& k) { KeyWaiting(k); }), 130);
  EXPECT_TRUE(handler_ran);
}

TEST(Console, PollingWithoutProgressSleepsAndShowsTheScreenFirst) {
  Rig rig;
  rig.keys.Idle().Type("k");
  const int presents_before = rig.display.idle_presents_;
  EXPECT_EQ(ReadKey(rig.k), 'k');
  EXPECT_EQ(rig.waiter.waits, 1);  // one sleep, no spinning
  EXPECT_GT(rig.display.idle_presents_, presents_before);
}

TEST(Console, StdScanReadsAnEditedLineWithEcho) {
  Rig rig;
  rig.k.screen.MoveCursor(1, 3);
  rig.keys.Type("-12x").Bytes({8, 8}).Type("5").Enter().Type("  2.5").Enter();
  std::int32_t centre = 7;
  ASSERT_TRUE(StdScanLong(rig.k, centre));
  EXPECT_EQ(centre, -15);
  EXPECT_EQ(testing::Row(rig.k.screen, 3, 1, 5), "-15  ");
  float scale = 0;
  ASSERT_TRUE(StdScanFloat(rig.k, scale));
  EXPECT_FLOAT_EQ(scale, 2.5F);
  EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{1, 5}));
}

TEST(Console, StdScanKeepsTheValueWhenNothingNumericWasTypedAndWrapsLikeA32BitLong) {
  Rig rig;
  rig.keys.Type("abc").Enter().Type("4294967297").Enter();
  std::int32_t v = 42;
  EXPECT_FALSE(StdScanLong(rig.k, v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(StdScanLong(rig.k, v));
  EXPECT_EQ(v, 1);
}

TEST(Console, StdPrintGoesToTheGraphicsOverlayWhileGraphicsAreOn) {
  Rig rig;
  rig.k.graphics.set_active(true);
  StdPrint(rig.k, "\nPlease %s:", "input");
  EXPECT_EQ(testing::Row(rig.k.graphics.overlay(), 2, 1, 13), "Please input:");
  EXPECT_EQ(testing::Row(rig.k.screen, 2, 1, 6), "      ");
}

TEST(Console, WaitShiftEmptyReturnsOnceTheLastBitHasLeft) {
  Rig rig;
  rig.k.line.CommandBuffer = {'B', 'H', 13};
  SendCommand(rig.k.line, 2);
  WaitShiftEmpty(rig.k.line);
  EXPECT_GE(rig.time.now_ns(), 3 * testing::ByteTimeNs(1200));
}

}  // namespace
}  // namespace korax

namespace korax {
namespace {

// Keys typed while a tool waits for the drive stay queued, and the wait still sleeps until the
// answer comes instead of spinning.
TEST(Console, AWaitForTheDriveWithKeysTypedAheadSleepsUntilTheAnswer) {
  testing::ScriptedPeer peer;
  peer.SendAt(testing::Ms(500), "42\r");
  Rig rig(&peer);
  rig.keys.Type("12");
  EXPECT_EQ(ReceiveAnswerUntimed(rig.k.line), 2);
  EXPECT_LT(rig.waiter.waits, 10);
  EXPECT_EQ(ReadKey(rig.k), '1');
}

}  // namespace
}  // namespace korax

namespace korax {
namespace {

// A single poll right before the caller acts must not sleep, even with nothing pending; only a
// poll repeated with nothing changed is a wait.
TEST(Console, APollInPassingDoesNotSleep) {
  Rig rig;
  PortSend(rig.k.line, 'x');  // progress
  KeyWaiting(rig.k);
  EXPECT_FALSE(KeyWaiting(rig.k));  // quiet once: no sleep, so no end of script either
  EXPECT_EQ(rig.waiter.waits, 0);
  rig.keys.Type("q");
  rig.k.screen.WriteChar('!');  // output is progress too
  EXPECT_TRUE(KeyWaiting(rig.k));
  EXPECT_TRUE(KeyWaiting(rig.k));  // a key-wait loop sees its key without sleeping
  EXPECT_EQ(rig.waiter.waits, 0);
}

}  // namespace
}  // namespace korax

namespace korax {
namespace {

// Output followed by a quiet poll is shown there, before any sleep: an answer appears as soon
// as it is written, not only once the loop falls asleep.
TEST(Console, OutputIsShownAtTheFirstQuietPollWithoutSleeping) {
  Rig rig;
  rig.k.screen.WriteText("42");
  EXPECT_FALSE(KeyWaiting(rig.k));  // busy: the screen changed
  const int shown = rig.display.idle_presents_;
  EXPECT_FALSE(KeyWaiting(rig.k));  // quiet once
  EXPECT_GT(rig.display.idle_presents_, shown);
  EXPECT_EQ(rig.waiter.waits, 0);
}

}  // namespace
}  // namespace korax

namespace korax {
namespace {

// Collecting an answer against its time limit, the status read that finds the queue run dry is
// no news, and the poll after it sleeps at once until the next byte instead of spinning.
TEST(Console, ACollectedAnswerSleepsAtOnceBetweenItsBytes) {
  testing::ScriptedPeer peer;
  peer.SendAt(testing::Ms(10), "4");
  peer.SendAt(testing::Ms(200), "2\r");
  Rig rig(&peer);
  const Deadline deadline(rig.k.line.idle,
                          TickStartNs(ElapsedTicks(rig.k.line) + kFirstTimedOutTick));
  while ((PortStatus(rig.k.line) & kDataReady) == 0) KeyWaiting(rig.k);
  EXPECT_EQ(PortReceive(rig.k.line), '4');
  KeyWaiting(rig.k);  // busy: a byte was taken
  const long waits = rig.waiter.waits;
  EXPECT_EQ(PortStatus(rig.k.line) & kDataReady, 0);
  KeyWaiting(rig.k);
  EXPECT_EQ(rig.waiter.waits, waits + 1);
  EXPECT_GE(rig.time.now_ns(), testing::Ms(200));
  EXPECT_NE(PortStatus(rig.k.line) & kDataReady, 0);
  EXPECT_EQ(PortReceive(rig.k.line), '2');
}

}  // namespace
}  // namespace korax
