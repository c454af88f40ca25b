// File transfer through the real program against telk-sim: a text file whose second line the
// drive rejects, logged in TELK.ERR with its line number, and every line on the drive's side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/vterm_harness.hpp"

namespace korax::e2e {
namespace {

constexpr const char* kF1 = "\033OP";
constexpr const char* kF6 = "\033[17~";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(FileTransferEndToEnd, ARejectedLineIsLoggedWithItsNumber) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  const auto dir =
      std::filesystem::temp_directory_path() / ("korax-e2e-copy-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto log = dir / "drive.log";
  {
    std::ofstream(dir / "setup.txt", std::ios::binary)
        << "#00=100\r\nHELLO\r\n#01=5\r\n#02=6\r\n#03=7\r\n";
    auto drive = SimulatedDriveProcess::Start({"--bps", "9600", "--log", log.string()});
    ASSERT_NE(drive, nullptr);
    Launch launch;
    launch.args = {"--com1", drive->device()};
    launch.env = {{"KORAX_GRAPHICS", "symbols"}};
    launch.cwd = dir.string();
    auto s = TerminalSession::Start(BinaryPath("korax"), launch);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->WaitUntil([&] { return s->AnyText(); }));
    s->Send("\r");
    ASSERT_TRUE(s->WaitForText("Please input:")) << s->Dump();
    s->Send("\r");
    ASSERT_TRUE(s->WaitForText("Please input baud rate")) << s->Dump();
    s->Send("2");
    ASSERT_TRUE(s->WaitForText("9600,n,8,1")) << s->Dump();

    s->Send(kF6);
    ASSERT_TRUE(s->WaitForText("Input filename:")) << s->Dump();
    s->Send("setup.txt\r");
    ASSERT_TRUE(s->WaitForText("E-S at line 2")) << s->Dump();
    EXPECT_EQ(s->Text(30, 13, 13), "E-S at line 2");
    ASSERT_TRUE(s->WaitUntil([&] { return ReadAll(log).find("#03=7") != std::string::npos; }))
        << ReadAll(log);
    EXPECT_EQ(ReadAll(dir / "TELK.ERR"), "E-S at line 2\r\n");
    const std::string drive_log = ReadAll(log);
    for (const char* line : {"#00=100", "HELLO", "#01=5", "#02=6"}) {
      EXPECT_NE(drive_log.find(line), std::string::npos) << line << "\n" << drive_log;
    }

    s->Send(kF1);
    EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace korax::e2e
