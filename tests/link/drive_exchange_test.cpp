// The drive exchange: byte order, the answer limit, answers that overrun the buffer.
#include "link/drive_exchange.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Ms;
using testing::Rig;
using testing::ScriptedPeer;

TEST(DriveExchange, SendCommandPutsBytesOnTheLineInOrder) {
  ScriptedPeer peer;
  Rig rig(&peer);
  const std::string line = "#05\r";
  std::copy(line.begin(), line.end(), rig.k.line.CommandBuffer.begin());
  SendCommand(rig.k.line, 3);
  rig.time.AdvanceBy(Ms(100));
  rig.port.Settle();
  EXPECT_EQ(peer.received(), "#05\r");
}

TEST(DriveExchange, UntimedAnswerStopsAtTheFirstCr) {
  ScriptedPeer peer;
  peer.SendAt(Ms(5), "250\r\n");
  Rig rig(&peer);
  EXPECT_EQ(ReceiveAnswerUntimed(rig.k.line), 3);
  EXPECT_EQ(std::string(rig.k.line.AnswerBuffer.begin(), rig.k.line.AnswerBuffer.begin() + 4),
            "250\r");
  // The LF behind the CR begins the next answer.
  EXPECT_EQ(rig.port.rx_waiting() + (rig.port.NextEventNs() ? 1 : 0), 1u);
}

TEST(DriveExchange, LoneCrIsAnEmptyAnswer) {
  ScriptedPeer peer;
  peer.SendAt(0, "\r");
  Rig rig(&peer);
  EXPECT_EQ(ReceiveAnswerUntimed(rig.k.line), 0);
}

TEST(DriveExchange, SixtyByteAnswerStaysInsideTheBuffer) {
  ScriptedPeer peer;
  peer.SendAt(0, std::string(60, 'x') + "\rN\r");
  Rig rig(&peer);
  EXPECT_EQ(ReceiveAnswerUntimed(rig.k.line), kMaxAnswerLength);
  EXPECT_EQ(rig.k.line.AnswerBuffer[39], 13);
  EXPECT_EQ(rig.k.line.AnswerBuffer[38], 'x');
  // The line stays in step: the next answer starts after the CR.
  EXPECT_EQ(ReceiveAnswerUntimed(rig.k.line), 1);
  EXPECT_EQ(rig.k.line.AnswerBuffer[0], 'N');
}

// The limit passes from the 19th tick after the first byte, not at the 18th.
TEST(DriveExchange, TimedAnswerLimitIsNineteenTicks) {
  for (std::uint32_t ticks : {18u, 19u}) {
    ScriptedPeer peer;
    peer.SendAt(0, "1");  // complete at 8.3 ms, still tick 0
    const std::int64_t cr_arrives = testing::TickTimeNs(ticks) + Ms(0.01);
    peer.SendAt(cr_arrives - testing::ByteTimeNs(1200), "\r");
    Rig rig(&peer);
    rig.time.AdvanceTo(testing::ByteTimeNs(1200));
    ASSERT_TRUE(rig.k.line.port.PortStatus(0) & kDataReady);
    const TimedAnswer answer = ReceiveAnswerTimed(rig.k.line);
    EXPECT_EQ(answer.timed_out, ticks == 19) << ticks;
    EXPECT_EQ(answer.length, ticks == 19 ? 0 : 1) << ticks;
  }
}

// The port is told about a collection from the first byte to the end, whichever way it ends,
// so it never holds bytes back for a loop that is not collecting an answer.
TEST(DriveExchange, ThePortKnowsWhileAnAnswerIsCollected) {
  struct Case {
    const char* name;
    std::string answer;
    bool ctrl_break;
    int taken_while_collecting;
  };
  for (const Case& c : {Case{"whole answer", "250\r", false, 3}, Case{"time-out", "25", false, 1},
                        Case{"Ctrl-Break", "25", true, 1}}) {
    ScriptedPeer peer;
    peer.SendAt(0, c.answer);
    Rig rig(&peer);
    if (c.ctrl_break) rig.keys.At(Ms(500)).Break();
    rig.time.AdvanceTo(Ms(50));
    ASSERT_TRUE(rig.k.line.port.PortStatus(0) & kDataReady) << c.name;
    try {
      ReceiveAnswerTimed(rig.k.line);
      EXPECT_FALSE(c.ctrl_break) << c.name;
    } catch (const ProgramExit& e) {
      EXPECT_TRUE(c.ctrl_break) << c.name;
      EXPECT_EQ(e.status, 130) << c.name;
    }
    EXPECT_FALSE(rig.port.collecting()) << c.name;
    EXPECT_EQ(rig.port.collections(), 1) << c.name;
    EXPECT_EQ(rig.port.received_while_collecting(), c.taken_while_collecting) << c.name;
  }
  ScriptedPeer peer;
  peer.SendAt(Ms(5), "7\r");
  Rig rig(&peer);
  ReceiveAnswerUntimed(rig.k.line);
  EXPECT_FALSE(rig.port.collecting());
  EXPECT_EQ(rig.port.received_while_collecting(), 1);
}

TEST(DriveExchange, AnswerTimedOutRule) {
  EXPECT_FALSE(AnswerTimedOut(100, 118));
  EXPECT_TRUE(AnswerTimedOut(100, 119));
  EXPECT_TRUE(AnswerTimedOut(0xFFFFFFF0u, 0xFFFFFFF0u + 19));  // across the counter's wrap
}

}  // namespace
}  // namespace korax

namespace korax {
namespace {

// Keys typed during a bit-rate switch stay queued; the wait for the last bit still ends.
TEST(DriveExchange, WaitShiftEmptyWithKeysTypedAhead) {
  Rig rig;
  rig.keys.Type("#00\r");
  rig.k.line.CommandBuffer = {'B', 'H', 13};
  SendCommand(rig.k.line, 2);
  WaitShiftEmpty(rig.k.line);
  EXPECT_TRUE(rig.k.line.port.PortStatus(0) & kShiftEmpty);
  EXPECT_TRUE(rig.k.keyboard.KeyWaiting());
}

}  // namespace
}  // namespace korax
