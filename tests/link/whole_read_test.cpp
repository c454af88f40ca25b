// The rule of a whole read: the line brought to rest before the first question, each answer in
// its turn, nothing after the last; when each step ends, and what it notes.
#include "link/whole_read.hpp"

#include <gtest/gtest.h>

#include "link/drive_exchange.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Ms;
using testing::Rig;
using testing::ScriptedPeer;

constexpr std::int64_t kByte = 10'000'000'000LL / 1200;  // at the rigs' 1200 bps
constexpr std::int64_t kQuiet = kRestQuietBytes * kByte + kDriveTurnaroundNs;

// What waits or comes is dropped until the line has been quiet for the rest's time; the tools
// send nothing for it, the commands a lone CR first.
TEST(WholeRead, TheLineIsQuietForTheRestsTimeBeforeTheFirstQuestion) {
  for (const bool commands : {false, true}) {
    ScriptedPeer peer;
    peer.SendAt(0, "left\r");       // waiting already
    peer.SendAt(Ms(30), "late\r");  // still on its way
    Rig rig(&peer);
    rig.k.line.manner.end_half_line = commands;
    rig.time.AdvanceBy(Ms(10));
    EXPECT_TRUE(BringLineToRest(rig.k.line));
    const std::int64_t last_byte = Ms(30) + 5 * kByte;
    EXPECT_GE(rig.time.now_ns(), last_byte + kQuiet) << commands;
    EXPECT_LT(rig.time.now_ns(), last_byte + kQuiet + kByte) << commands;
    EXPECT_EQ(rig.port.rx_waiting(), 0u);
    EXPECT_EQ(peer.received(), commands ? "\r" : "") << commands;
  }
}

// A byte every 20 ms for six seconds.
void Talk(ScriptedPeer& peer) {
  for (int i = 0; i < 300; ++i) peer.SendAt(Ms(20) * i, "x");
}

TEST(WholeRead, ADriveThatDoesNotStopIsStillSendingAfterASecond) {
  ScriptedPeer peer;
  Talk(peer);
  Rig rig(&peer);
  EXPECT_FALSE(BringLineToRest(rig.k.line));
  EXPECT_GE(rig.time.now_ns(), kStillSendingNs);
  EXPECT_LT(rig.time.now_ns(), kStillSendingNs + Ms(30));
  // A whole read notes it, and goes on as the tools do unless the manner says to stop.
  ScriptedPeer tool_peer;
  Talk(tool_peer);
  Rig tool(&tool_peer);
  WholeRead read(tool.k.line);
  EXPECT_EQ(tool.k.line.step.fault, StepFault::kStillSending);
  ScriptedPeer command_peer;
  Talk(command_peer);
  Rig command(&command_peer);
  command.k.line.manner.stop_out_of_step = true;
  EXPECT_THROW(WholeRead{command.k.line}, LineOutOfStep);
}

// Bytes waiting when a question is due, or a line after the last answer: noted where, the
// first one only; the bytes stay on the line for the tool to take.
TEST(WholeRead, AnswersOutOfTurnAreNotedWhereTheyWereSeen) {
  ScriptedPeer peer;
  Rig rig(&peer);
  WholeRead read(rig.k.line);
  const std::int64_t at_rest = rig.time.now_ns();
  read.Asking(0);
  EXPECT_EQ(rig.k.line.step.fault, StepFault::kNone);
  peer.SendAt(at_rest, "1\r2\r");
  rig.time.AdvanceBy(Ms(100));
  EXPECT_EQ(ReceiveAnswerUntimed(rig.k.line), 1);
  read.Asking(1);
  EXPECT_EQ(rig.k.line.step.fault, StepFault::kWaiting);
  EXPECT_EQ(rig.k.line.step.question, 1);
  EXPECT_EQ(rig.port.rx_waiting(), 2u);
  read.Asking(2);
  read.Done(1);
  EXPECT_EQ(rig.k.line.step.question, 1) << "the first place it was seen";

  // After the last answer: a line that comes within about an answer's time is one too many;
  // a line after that is not the read's.
  for (const std::int64_t later : {kQuiet - kByte, kQuiet + kByte}) {
    ScriptedPeer drive;
    Rig after(&drive);
    WholeRead last(after.k.line);
    drive.SendAt(after.time.now_ns() + later, "x\r");
    last.Done(2);
    EXPECT_EQ(after.k.line.step.fault, later < kQuiet ? StepFault::kAfterLast : StepFault::kNone)
        << later;
  }
}

}  // namespace
}  // namespace korax
