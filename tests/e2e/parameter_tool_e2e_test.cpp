// The parameter tool's main road through the real program against telk-sim: read the drive,
// edit a value, save it to a file, compare with the saved record, send the set back.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

// Takes one changed value through the parameter tool and checks it at each stop: on the screen, in
// the saved file and in the simulated drive's own log. The steps build on one another, since the
// comparison needs the file saved before it and the final send carries the edited set. Each key
// waits for the text that shows the tool is ready for it.
TEST(ParameterToolEndToEnd, ReadEditSaveCompareSend) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("param");
  const auto log = dir.path() / "drive.log";
  auto drive = SimulatedDriveProcess::Start({"--bps", "9600", "--log", log.string()});
  ASSERT_NE(drive, nullptr);
  auto s = StartAtTerminalScreen({"--com1", drive->device()}, dir.path(), "2");
  ASSERT_NE(s, nullptr);

  s->Send(kF7);
  ASSERT_TRUE(s->WaitForText("1-----working with telk")) << s->Dump();
  s->Send("1");
  ASSERT_TRUE(s->WaitForText("KORAX mode")) << s->Dump();
  EXPECT_EQ(s->Text(21, 1, 8), "# 0=2500") << s->Dump();

  s->Send("7");  // parameter 0 becomes 7
  // The three trailing blanks matter: they show that the rest of "2500" was wiped and not left as
  // "7500".
  ASSERT_TRUE(s->WaitUntil([&] { return s->Text(21, 1, 8) == "# 0=7   "; })) << s->Dump();

  s->Send(kF3);
  ASSERT_TRUE(s->WaitForText("Input filename (.PRM)")) << s->Dump();
  // Enter alone takes the tool's own file name, which the read below shows to be VELDAR.PRM in the
  // scratch directory.
  s->Send("\r");
  ASSERT_TRUE(s->WaitForText("Input serial number:")) << s->Dump();
  s->Send("SN1\r");
  ASSERT_TRUE(s->WaitForText("Last file saved to ")) << s->Dump();
  const std::string saved = ReadWholeFile(dir.path() / "VELDAR.PRM");
  // The record opens with "S" and the serial number, hence "SSN1" for "SN1".
  EXPECT_EQ(saved.rfind("SSN1\r\n#00=7\r\n#01=", 0), 0u) << saved;

  s->Send(kF4);
  ASSERT_TRUE(s->WaitForText("Input filename:")) << s->Dump();
  // Typed in lower case, as is the serial number below, though file and record were saved in upper
  // case; both must still be found.
  s->Send("a:veldar.prm\r");
  ASSERT_TRUE(s->WaitForText("Input serial number:")) << s->Dump();
  s->Send("sn1\r");
  ASSERT_TRUE(s->WaitForText("Please press Enter key for next page!")) << s->Dump();
  s->Send("\r");
  ASSERT_TRUE(s->WaitForText("default speed")) << s->Dump();
  s->Send("\r");
  ASSERT_TRUE(s->WaitForText("#63=")) << s->Dump();

  s->Send(kF2);  // send all 64 and leave
  ASSERT_TRUE(s->WaitForText("Command : ")) << s->Dump();
  // The log is read afresh on each poll, because the sent lines may reach the drive after the
  // screen has changed.
  ASSERT_TRUE(s->WaitUntil([&] {
    const std::string got = ReadWholeFile(log);
    return got.find("#00=7") != std::string::npos && got.find("#63=") != std::string::npos;
  })) << ReadWholeFile(log);

  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
}

}  // namespace
}  // namespace korax::e2e
