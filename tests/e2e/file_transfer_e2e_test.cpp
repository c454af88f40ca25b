// File transfer through the real program against telk-sim: a text file whose second line the
// drive rejects, logged in TELK.ERR with its line number, and every line on the drive's side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

TEST(FileTransferEndToEnd, ARejectedLineIsLoggedWithItsNumber) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("copy");
  const auto log = dir.path() / "drive.log";
  // The line after the rejected one is long (an axis prefix of 60 characters, 70 ms at 9600
  // bps): the report's first byte comes while it is being sent, and a busy machine would have
  // to hold korax up for all of that to count it as sent.
  std::ofstream(dir.path() / "setup.txt", std::ios::binary)
      << "#00=100\r\nHELLO\r\n"
      << std::string(60, 'A') << ":#01=5\r\n#02=6\r\n#03=7\r\n";
  auto drive = SimulatedDriveProcess::Start({"--bps", "9600", "--log", log.string()});
  ASSERT_NE(drive, nullptr);
  auto s = StartAtTerminalScreen({"--com1", drive->device()}, dir.path(), "2");
  ASSERT_NE(s, nullptr);

  s->Send(kF6);
  ASSERT_TRUE(s->WaitForText("Input filename:")) << s->Dump();
  s->Send("setup.txt\r");
  ASSERT_TRUE(s->WaitForText("E-S at line 2")) << s->Dump();
  EXPECT_EQ(s->Text(30, 13, 13), "E-S at line 2");
  ASSERT_TRUE(s->WaitUntil([&] { return ReadWholeFile(log).find("#03=7") != std::string::npos; }))
      << ReadWholeFile(log);
  EXPECT_EQ(ReadWholeFile(dir.path() / "TELK.ERR"), "E-S at line 2\r\n");
  const std::string drive_log = ReadWholeFile(log);
  for (const char* line : {"#00=100", "HELLO", "#01=5", "#02=6"}) {
    EXPECT_NE(drive_log.find(line), std::string::npos) << line << "\n" << drive_log;
  }

  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
}

}  // namespace
}  // namespace korax::e2e
