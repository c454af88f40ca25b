// The parameter tool's main road through the real program against telk-sim: read the drive,
// edit a value, save it to a file, compare with the saved record, send the set back.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

TEST(ParameterToolEndToEnd, ReadEditSaveCompareSend) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("param");
  const auto log = dir.path() / "drive.log";
  auto drive = SimulatedDriveProcess::Start({"--bps", "9600", "--log", log.string()});
  ASSERT_NE(drive, nullptr);
  auto s = StartAtTerminalScreen({"--com1", drive->device()}, dir.path(), "2");
  ASSERT_NE(s, nullptr);

  const Step read_edit_save[] = {
      {.keys = kF7, .shows = "1-----working with telk"},
      {.keys = "1", .shows = "KORAX mode", .then = {21, 1, "# 0=2500"}},
      {.keys = "7", .until = {21, 1, "# 0=7   "}},  // parameter 0 becomes 7
      {.keys = kF3, .shows = "Input filename (.PRM)"},
      {.keys = "\r", .shows = "Input serial number:"},
      {.keys = "SN1\r", .shows = "Last file saved to "},
  };
  ASSERT_TRUE(RunSteps(*s, read_edit_save));
  const std::string saved = ReadWholeFile(dir.path() / "VELDAR.PRM");
  EXPECT_EQ(saved.rfind("SSN1\r\n#00=7\r\n#01=", 0), 0u) << saved;

  const Step compare[] = {
      {.keys = kF4, .shows = "Input filename:"},
      {.keys = "a:veldar.prm\r", .shows = "Input serial number:"},
      {.keys = "sn1\r", .shows = "Please press Enter key for next page!"},
      {.keys = "\r", .shows = "default speed"},
      {.keys = "\r", .shows = "#63="},
      {.keys = kF2, .shows = "Command : "},  // send all 64 and leave
  };
  ASSERT_TRUE(RunSteps(*s, compare));
  ASSERT_TRUE(s->WaitUntil([&] {
    const std::string got = ReadWholeFile(log);
    return got.find("#00=7") != std::string::npos && got.find("#63=") != std::string::npos;
  })) << ReadWholeFile(log);

  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
}

}  // namespace
}  // namespace korax::e2e
