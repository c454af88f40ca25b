// The real korax ended by SIGHUP or SIGTERM, at the terminal screen and in the middle of a
// save, and a terminal that shrinks below 80 x 25 inside a tool: the terminal is given back,
// the status tells the signal, and the saved file is the old one or the new one, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;

std::string Record(const std::string& serial, const std::string& value) {
  std::string text = "S" + serial + "\r\n";
  for (int n = 0; n < 64; ++n) {
    text += "#" + std::to_string(n / 10) + std::to_string(n % 10) + "=" + value + "\r\n";
  }
  return text;
}

class Signals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0 ||
        access(BinaryPath("telk-sim").c_str(), X_OK) != 0) {
      GTEST_SKIP() << "korax or telk-sim is not built";
    }
  }
};

TEST_F(Signals, HangUpAndTerminateGiveTheTerminalBack) {
  for (const auto& [signo, status] : {std::pair{SIGHUP, 129}, std::pair{SIGTERM, 143}}) {
    ScratchDir dir("signal");
    auto s = StartAtTerminalScreen({"--simulate"}, dir.path(), "\r");
    ASSERT_NE(s, nullptr);
    const auto pid = KoraxIn(dir.path());
    ASSERT_TRUE(pid.has_value());
    kill(*pid, signo);
    EXPECT_EQ(s->WaitForExit(), status) << signo;
    EXPECT_FALSE(s->AltScreen()) << signo;
  }
}

// Against a drive at 9600 bps so the read is quick: the set is read, the terminal shrinks and
// grows back over the editor, and SIGTERM arrives just as the replace of a record starts.
TEST_F(Signals, TerminateDuringAReplaceLeavesTheOldFileOrTheNewOne) {
  auto drive = SimulatedDriveProcess::Start({"--bps", "9600"});
  ASSERT_NE(drive, nullptr);
  ScratchDir dir("signal-save");
  const std::string old_content = Record("1", "old") + Record("7", "seven");
  std::ofstream(dir.path() / "VELDAR.PRM", std::ios::binary) << old_content;
  auto s = StartAtTerminalScreen({"--com1", drive->device()}, dir.path(), "2");
  ASSERT_NE(s, nullptr);
  s->Send(kF7);
  ASSERT_TRUE(s->WaitForText("1"));
  s->Send("1");
  ASSERT_TRUE(s->WaitForText("F1:Exit")) << s->Dump();
  ASSERT_TRUE(s->WaitUntil([&] { return s->Text(25, 1, 4) == "2500"; })) << s->Dump();

  s->Resize(70, 20);
  ASSERT_TRUE(s->WaitForText("Please enlarge to 80 x 25 (now 70 x 20)")) << s->Dump();
  s->Resize(80, 25);
  ASSERT_TRUE(s->WaitForText("F1:Exit")) << s->Dump();
  EXPECT_EQ(s->Text(25, 1, 4), "2500") << "the editor's page is drawn again whole";

  s->Send(kF3);
  ASSERT_TRUE(s->WaitForText("Input filename (.PRM)")) << s->Dump();
  s->Send("\r1\r");
  ASSERT_TRUE(s->WaitForText("This number already exist!")) << s->Dump();
  const auto pid = KoraxIn(dir.path());
  ASSERT_TRUE(pid.has_value());
  s->Send("y");
  kill(*pid, SIGTERM);
  EXPECT_EQ(s->WaitForExit(), 143);
  EXPECT_FALSE(s->AltScreen());

  std::ifstream in(dir.path() / "VELDAR.PRM", std::ios::binary);
  const std::string on_disk(std::istreambuf_iterator<char>(in), {});
  const bool is_old = on_disk == old_content;
  const bool is_new =
      on_disk.rfind("S1\r\n#00=2500\r\n", 0) == 0 && on_disk.size() > Record("7", "seven").size() &&
      on_disk.substr(on_disk.size() - Record("7", "seven").size()) == Record("7", "seven");
  EXPECT_TRUE(is_old || is_new) << on_disk;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "VELDAR.PRM" || name == "VELDAR.bak") << "left behind: " << name;
  }
}

}  // namespace
}  // namespace korax::e2e
