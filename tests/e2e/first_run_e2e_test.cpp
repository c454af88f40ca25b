// What a new user tries first, through the real program: the demo's drive answering at every
// rate of the prompt, a drive's device given as the argument by its stable name, and the
// window title showing the line and a long read, given back at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

bool Built() { return access(BinaryPath("korax").c_str(), X_OK) == 0; }

TEST(FirstRun, TheDemosDriveAnswersAtEveryRateOfThePrompt) {
  if (!Built()) GTEST_SKIP() << "korax is not built";
  struct Case {
    const char* rate_key;
    const char* confirmation;
  };
  for (const Case& c :
       {Case{"\r", "1200,n,8,1"}, Case{"2", "9600,n,8,1"}, Case{"3", "4800,n,8,1"}}) {
    ScratchDir dir("first-run");
    auto s = StartAtTerminalScreen({"--simulate"}, dir.path(), c.rate_key);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->Row(6).find(c.confirmation), std::string::npos) << s->Dump();
    s->Send("#00\r");
    EXPECT_TRUE(s->WaitUntil([&] { return s->Text(40, 10, 5) == "2500 "; }))
        << c.confirmation << "\n"
        << s->Dump();
    s->Send(kF1);
    EXPECT_EQ(s->WaitForExit(), 0);
  }
}

TEST(FirstRun, SimBpsKeepsTheDrivesOwnRate) {
  if (!Built()) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("first-run");
  auto s = StartAtTerminalScreen({"--simulate", "--sim-bps", "4800"}, dir.path(), "2");
  ASSERT_NE(s, nullptr);
  s->Send("#00\r");  // at 9600 to a drive at 4800: garbage it does not answer
  s->Send("BM\r");   // neither does it understand this
  EXPECT_FALSE(s->WaitUntil([&] { return s->Text(40, 10, 4) != "    "; }, 500ms)) << s->Dump();
  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0);
}

// A drive plugged into a USB adapter, named as udev names it under /dev/serial/by-id: a link
// to the device, given as korax's one argument.
TEST(FirstRun, ADeviceByItsStableNameAsTheArgument) {
  if (!Built()) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("first-run");
  auto drive = SimulatedDriveProcess::Start({"--bps", "9600"});
  ASSERT_NE(drive, nullptr);
  const std::filesystem::path by_id = dir.path() / "serial" / "by-id";
  std::filesystem::create_directories(by_id);
  const std::filesystem::path name = by_id / "usb-FTDI_FT232R_USB_UART_A10K-if00-port0";
  std::filesystem::create_symlink(drive->device(), name);

  auto s = StartAtTerminalScreen({name.string()}, dir.path(), "2");
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->Row(6).find("9600,n,8,1"), std::string::npos) << s->Dump();
  s->Send("#03\r");
  EXPECT_TRUE(s->WaitUntil([&] { return s->Text(40, 10, 4) == "350 "; })) << s->Dump();
  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0);
}

// korax in a terminal whose title was the shell's, up to the terminal screen.
std::unique_ptr<TerminalSession> StartUnderShellTitle(const ScratchDir& dir, const char* rate_key) {
  Launch launch;
  launch.args = {"--simulate"};
  launch.env = {{"KORAX_GRAPHICS", "symbols"}};
  launch.cwd = dir.path().string();
  auto s = TerminalSession::Start(BinaryPath("korax"), launch);
  if (s == nullptr) return nullptr;
  s->Feed("\x1b]2;shell title\x07");  // before anything korax wrote is read
  if (!s->WaitUntil([&] { return s->AnyText(); }) || !PassStartUp(*s, rate_key)) return nullptr;
  return s;
}

TEST(FirstRun, TheWindowTitleShowsTheLineAndTheReadAndIsGivenBack) {
  if (!Built()) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("first-run");
  auto s = StartUnderShellTitle(dir, "2");
  ASSERT_NE(s, nullptr);
  const std::string line = "KORAX: COM1 simulated drive, 9600 bps";
  EXPECT_TRUE(s->WaitUntil([&] { return s->Title() == line; })) << s->Title();

  s->Send(kF7);
  ASSERT_TRUE(s->WaitForText("1-----working with telk")) << s->Dump();
  s->Send("1");
  ASSERT_TRUE(s->WaitForText("KORAX mode")) << s->Dump();
  EXPECT_TRUE(s->WaitUntil([&] { return s->Title() == line; })) << s->Title();
  const std::vector<std::string>& titles = s->Titles();
  EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
                          [](const std::string& t) {
                            return t.rfind("KORAX: reading parameter ", 0) == 0 &&
                                   t.find(" of 64, ") != std::string::npos;
                          }))
      << "no progress among " << titles.size() << " titles";

  s->Send(kF1);  // the editor
  ASSERT_TRUE(s->WaitForText("Answer  : ")) << s->Dump();
  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0);
  EXPECT_EQ(s->Title(), "shell title");
}

TEST(FirstRun, TheShellsTitleComesBackAfterATerminatingSignal) {
  if (!Built()) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("first-run");
  auto s = StartUnderShellTitle(dir, "\r");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->WaitUntil([&] { return s->Title() != "shell title"; }));
  const auto pid = KoraxIn(dir.path());
  ASSERT_TRUE(pid.has_value());
  kill(*pid, SIGTERM);
  EXPECT_EQ(s->WaitForExit(), 143);
  EXPECT_EQ(s->Title(), "shell title");
}

}  // namespace
}  // namespace korax::e2e
