// Graph mode through the real program against telk-sim's streaming command: the prompts on the
// graphics screen, a live strip chart in braille symbols, and the terminal screen back after.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

int BrailleCells(const TerminalSession& s) {
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const char32_t g = s.Glyph(col, row);
      if (g > 0x2800 && g <= 0x28FF) ++count;
    }
  }
  return count;
}

TEST(GraphModeEndToEnd, StreamedAnswersBecomeAStripChart) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("graph");
  const auto log = dir.path() / "drive.log";
  auto drive = SimulatedDriveProcess::Start({"--bps", "9600", "--log", log.string()});
  ASSERT_NE(drive, nullptr);
  auto s = StartAtTerminalScreen({"--com1", drive->device()}, dir.path(), "2");
  ASSERT_NE(s, nullptr);

  s->Send("MON\r");
  ASSERT_TRUE(s->WaitUntil([&] { return s->Text(40, 10, 1) != " "; })) << s->Dump();
  s->Send(kF3);
  ASSERT_TRUE(s->WaitForText("Please input an integer for center value a:")) << s->Dump();
  s->Send("0\r");
  ASSERT_TRUE(s->WaitForText("Please input a positive number for value duty b:")) << s->Dump();
  s->Send("0.5\r");
  ASSERT_TRUE(s->WaitForText("Please input a positive integer for horizen duty t:")) << s->Dump();
  s->Send("4\r");
  // The axis and a growing curve: more and more cells carry braille dots.
  ASSERT_TRUE(s->WaitUntil([&] { return BrailleCells(*s) > 120; })) << s->Dump();

  s->Send(kF3);  // back to the terminal screen; its lone CR stops the stream
  ASSERT_TRUE(s->WaitForText("Command : ")) << s->Dump();
  EXPECT_EQ(BrailleCells(*s), 0) << s->Dump();
  EXPECT_EQ(s->Text(30, 10, 10), "Answer  : ");
  ASSERT_TRUE(s->WaitUntil([&] { return ReadWholeFile(log).find("MON") != std::string::npos; }));

  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
}

}  // namespace
}  // namespace korax::e2e
