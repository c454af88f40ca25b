// The real korax stopped and continued under an interactive shell with job control, as a user
// runs it: SIGTSTP (sent by kill; Ctrl-Z is a PC key) hands the terminal back before the stop,
// SIGSTOP gives no warning; after fg the program has its modes again, the screen is drawn whole
// and keys work.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kShell = "/bin/bash";
constexpr const char* kPrompt = "sh$ ";

// bash -i in the terminal, korax started from its prompt and passed up to the terminal screen.
std::unique_ptr<TerminalSession> KoraxUnderShell(const fs::path& dir, const std::string& line) {
  Launch launch;
  launch.args = {"--norc", "--noprofile", "-i"};
  launch.env = {{"PS1", kPrompt},
                {"HISTFILE", "/dev/null"},
                {"KORAX_GRAPHICS", "symbols"},
                {"KORAX_DRIVE_A", dir.string()}};
  launch.cwd = dir.string();
  auto s = TerminalSession::Start(kShell, launch);
  if (s == nullptr || !s->WaitForText(kPrompt)) {
    ADD_FAILURE() << "no shell";
    return nullptr;
  }
  s->Send(BinaryPath("korax") + " --com1 " + line + "\r");
  if (!s->WaitUntil([&] { return s->AltScreen() && s->AnyText(); }) || !PassStartUp(*s, "2")) {
    ADD_FAILURE() << "no terminal screen:\n" << s->Dump();
    return nullptr;
  }
  return s;
}

TEST(StopContinue, AfterFgTheTerminalIsOursAgainAndDrawnWhole) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0 ||
      access(BinaryPath("telk-sim").c_str(), X_OK) != 0 || access(kShell, X_OK) != 0) {
    GTEST_SKIP() << "korax, telk-sim or bash is missing";
  }
  for (const int signo : {SIGTSTP, SIGSTOP}) {
    auto drive = SimulatedDriveProcess::Start({"--bps", "9600"});
    ASSERT_NE(drive, nullptr);
    ScratchDir dir("stop");
    auto s = KoraxUnderShell(dir.path(), drive->device());
    ASSERT_NE(s, nullptr) << signo;
    // Typed, not sent: it must still be on the command line afterwards. Ctrl-Z is the byte 26
    // (its glyph an arrow), not a stop, even under a shell with job control.
    s->Send("a\032b");
    ASSERT_TRUE(s->WaitUntil([&] { return s->Text(40, 8, 3) == "a→b"; })) << s->Dump();
    const std::string before = s->Dump();
    const auto cursor = s->Cursor();
    const auto pid = KoraxIn(dir.path());
    ASSERT_TRUE(pid.has_value());

    kill(*pid, signo);
    ASSERT_TRUE(s->WaitForText("Stopped")) << signo << "\n" << s->Dump();
    if (signo == SIGTSTP) {
      EXPECT_FALSE(s->AltScreen()) << "the terminal was handed back first";
    }
    s->Send("fg\r");
    EXPECT_TRUE(s->WaitUntil([&] {
      return s->AltScreen() && s->Dump() == before && s->Cursor() == cursor;
    })) << signo
        << "\n"
        << s->Dump();

    // Raw mode again: a key reaches the program without Enter, and F1 ends it.
    s->Send("c");
    EXPECT_TRUE(s->WaitUntil([&] { return s->Text(40, 8, 4) == "a→bc"; })) << s->Dump();
    s->Send("\r");  // the line goes to the drive; F1 then starts no line of its own
    s->Send(kF1);
    ASSERT_TRUE(s->WaitUntil([&] { return !s->AltScreen(); })) << signo << "\n" << s->Dump();
    s->Send("echo status=$?\r");
    EXPECT_TRUE(s->WaitForText("status=0")) << signo << "\n" << s->Dump();
    s->Send("exit\r");
    EXPECT_EQ(s->WaitForExit(), 0);
  }
}

}  // namespace
}  // namespace korax::e2e
