// The status page and the data table through the real program against telk-sim.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

// Drives the real korax binary in a pseudo-terminal while a separate telk-sim process plays the
// drive, and judges it by what the screen, the saved file and the drive's log show. SetUp starts
// the simulator first, because its device path becomes the --com1 argument, and leaves s_ at the
// terminal screen. The tests then send keys, wait for the screen to catch up before the next key,
// and end with F1 and exit status 0. Members are destroyed in reverse order, so both processes are
// gone before dir_.
class ToolsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
    drive_ = SimulatedDriveProcess::Start({"--bps", "9600", "--log", Log().string()});
    ASSERT_NE(drive_, nullptr);
    s_ = StartAtTerminalScreen({"--com1", drive_->device()}, dir_.path(), "2");
    ASSERT_NE(s_, nullptr);
  }
  std::filesystem::path Log() const { return dir_.path() / "drive.log"; }

  ScratchDir dir_{"tools"};
  std::unique_ptr<SimulatedDriveProcess> drive_;
  std::unique_ptr<TerminalSession> s_;
};

TEST_F(ToolsEndToEnd, StatusPageShowsTheFifteenAnswersAndGivesTheScreenBack) {
  s_->Send(kF8);
  ASSERT_TRUE(s_->WaitForText("***** TELK Driver Status *****")) << s_->Dump();
  // The title can appear before the answers, so this waits for a value too: the label fills
  // columns 51 to 62, and column 63 holds the first character of the answer.
  ASSERT_TRUE(s_->WaitUntil([&] {
    return s_->Text(51, 17, 12) == "MODE      : " && s_->Text(63, 17, 1) != " ";
  })) << s_->Dump();
  EXPECT_EQ(s_->Text(51, 3, 12), "#INST(bit): ");
  EXPECT_NE(s_->Text(63, 3, 1), " ") << s_->Dump();
  s_->Send("x");
  ASSERT_TRUE(s_->WaitUntil([&] { return s_->Text(50, 2, 10) == "          "; })) << s_->Dump();
  EXPECT_EQ(s_->Text(30, 8, 10), "Command : ");
  s_->Send(kF1);
  EXPECT_EQ(s_->WaitForExit(), 0) << s_->Dump();
}

TEST_F(ToolsEndToEnd, DataTableReadEditSaveSend) {
  const Step read_edit_save[] = {
      {.keys = kF9, .shows = "#DTPT[21]=", .then = {2, 1, "#DTPT[ 0]="}},
      {.keys = "42", .until = {12, 1, "42 "}},
      {.keys = kF3, .shows = "Input filename (.DTL)"},
      {.keys = "\r", .shows = "Input serial number:"},
      {.keys = "T7\r", .shows = "Last file saved to "},
  };
  ASSERT_TRUE(RunSteps(*s_, read_edit_save));
  const std::string saved = ReadWholeFile(dir_.path() / "VELDAR.DTL");
  EXPECT_EQ(saved.rfind("ST7\r\n#DTPT=00\r\n*DTPT=42\r\n#DTPT=01\r\n", 0), 0u) << saved;
  s_->Send(kF2);
  ASSERT_TRUE(s_->WaitForText("Command : ")) << s_->Dump();
  ASSERT_TRUE(s_->WaitUntil([&] {
    const std::string log = ReadWholeFile(Log());
    return log.find("*DTPT=42") != std::string::npos && log.find("#DTPT=47") != std::string::npos;
  })) << ReadWholeFile(Log());
  s_->Send(kF1);
  EXPECT_EQ(s_->WaitForExit(), 0) << s_->Dump();
}

}  // namespace
}  // namespace korax::e2e
