// The status page and the data table through the real program against telk-sim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/vterm_harness.hpp"

namespace korax::e2e {
namespace {

constexpr const char* kF1 = "\033OP";
constexpr const char* kF2 = "\033OQ";
constexpr const char* kF3 = "\033OR";
constexpr const char* kF8 = "\033[19~";
constexpr const char* kF9 = "\033[20~";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class ToolsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
    dir_ = std::filesystem::temp_directory_path() /
           ("korax-e2e-tools-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    drive_ =
        SimulatedDriveProcess::Start({"--bps", "9600", "--log", (dir_ / "drive.log").string()});
    ASSERT_NE(drive_, nullptr);
    Launch launch;
    launch.args = {"--com1", drive_->device()};
    launch.env = {{"KORAX_GRAPHICS", "symbols"}, {"KORAX_DRIVE_A", dir_.string()}};
    launch.cwd = dir_.string();
    s_ = TerminalSession::Start(BinaryPath("korax"), launch);
    ASSERT_NE(s_, nullptr);
    ASSERT_TRUE(s_->WaitUntil([&] { return s_->AnyText(); }));
    s_->Send("\r");
    ASSERT_TRUE(s_->WaitForText("Please input:")) << s_->Dump();
    s_->Send("\r");
    ASSERT_TRUE(s_->WaitForText("Please input baud rate")) << s_->Dump();
    s_->Send("2");
    ASSERT_TRUE(s_->WaitForText("9600,n,8,1")) << s_->Dump();
  }
  void TearDown() override {
    s_.reset();
    drive_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
  std::unique_ptr<SimulatedDriveProcess> drive_;
  std::unique_ptr<TerminalSession> s_;
};

TEST_F(ToolsEndToEnd, StatusPageShowsTheFifteenAnswersAndGivesTheScreenBack) {
  s_->Send(kF8);
  ASSERT_TRUE(s_->WaitForText("***** TELK Driver Status *****")) << s_->Dump();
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
  s_->Send(kF9);
  ASSERT_TRUE(s_->WaitForText("#DTPT[21]=")) << s_->Dump();
  EXPECT_EQ(s_->Text(2, 1, 10), "#DTPT[ 0]=");
  s_->Send("42");
  ASSERT_TRUE(s_->WaitUntil([&] { return s_->Text(12, 1, 3) == "42 "; })) << s_->Dump();
  s_->Send(kF3);
  ASSERT_TRUE(s_->WaitForText("Input filename (.DTL)")) << s_->Dump();
  s_->Send("\r");
  ASSERT_TRUE(s_->WaitForText("Input serial number:")) << s_->Dump();
  s_->Send("T7\r");
  ASSERT_TRUE(s_->WaitForText("Last file saved to ")) << s_->Dump();
  const std::string saved = ReadAll(dir_ / "VELDAR.DTL");
  EXPECT_EQ(saved.rfind("ST7\r\n#DTPT=00\r\n*DTPT=42\r\n#DTPT=01\r\n", 0), 0u) << saved;
  s_->Send(kF2);
  ASSERT_TRUE(s_->WaitForText("Command : ")) << s_->Dump();
  ASSERT_TRUE(s_->WaitUntil([&] {
    const std::string log = ReadAll(dir_ / "drive.log");
    return log.find("*DTPT=42") != std::string::npos && log.find("#DTPT=47") != std::string::npos;
  })) << ReadAll(dir_ / "drive.log");
  s_->Send(kF1);
  EXPECT_EQ(s_->WaitForExit(), 0) << s_->Dump();
}

}  // namespace
}  // namespace korax::e2e
