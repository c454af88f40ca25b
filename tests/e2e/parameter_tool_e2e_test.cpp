// The parameter tool's main road through the real program against telk-sim: read the drive,
// edit a value, save it to a file, compare with the saved record, send the set back.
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
constexpr const char* kF4 = "\033OS";
constexpr const char* kF7 = "\033[18~";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(ParameterToolEndToEnd, ReadEditSaveCompareSend) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  const auto dir =
      std::filesystem::temp_directory_path() / ("korax-e2e-param-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto log = dir / "drive.log";
  {
    auto drive = SimulatedDriveProcess::Start({"--bps", "9600", "--log", log.string()});
    ASSERT_NE(drive, nullptr);
    Launch launch;
    launch.args = {"--com1", drive->device()};
    launch.env = {{"KORAX_GRAPHICS", "symbols"}, {"KORAX_DRIVE_A", dir.string()}};
    launch.cwd = dir.string();
    auto s = TerminalSession::Start(BinaryPath("korax"), launch);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->WaitUntil([&] { return s->AnyText(); }));
    s->Send("\r");
    ASSERT_TRUE(s->WaitForText("Please input:")) << s->Dump();
    s->Send("\r");
    ASSERT_TRUE(s->WaitForText("Please input baud rate")) << s->Dump();
    s->Send("2");  // 9600 bps
    ASSERT_TRUE(s->WaitForText("9600,n,8,1")) << s->Dump();

    s->Send(kF7);
    ASSERT_TRUE(s->WaitForText("1-----working with telk")) << s->Dump();
    s->Send("1");
    ASSERT_TRUE(s->WaitForText("KORAX mode")) << s->Dump();
    EXPECT_EQ(s->Text(21, 1, 8), "# 0=2500") << s->Dump();

    s->Send("7");  // parameter 0 becomes 7
    ASSERT_TRUE(s->WaitUntil([&] { return s->Text(21, 1, 8) == "# 0=7   "; })) << s->Dump();

    s->Send(kF3);
    ASSERT_TRUE(s->WaitForText("Input filename (.PRM)")) << s->Dump();
    s->Send("\r");
    ASSERT_TRUE(s->WaitForText("Input serial number:")) << s->Dump();
    s->Send("SN1\r");
    ASSERT_TRUE(s->WaitForText("Last file saved to ")) << s->Dump();
    const std::string saved = ReadAll(dir / "VELDAR.PRM");
    EXPECT_EQ(saved.rfind("SSN1\r\n#00=7\r\n#01=", 0), 0u) << saved;

    s->Send(kF4);
    ASSERT_TRUE(s->WaitForText("Input filename:")) << s->Dump();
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
    ASSERT_TRUE(s->WaitUntil([&] {
      const std::string got = ReadAll(log);
      return got.find("#00=7") != std::string::npos && got.find("#63=") != std::string::npos;
    })) << ReadAll(log);

    s->Send(kF1);
    EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace korax::e2e
