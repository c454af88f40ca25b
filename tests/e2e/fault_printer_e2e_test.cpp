// The real korax printing through an lp that hangs or fails, and onto a printer device that is
// not plugged in: the program stays responsive, Ctrl-C ends it and the spooler with it, and
// the printer's own reason reaches the line log and standard error once the screen is given
// back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/korax_session.hpp"
#include "support/process_ended.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;
using korax::testing::ProcessEnded;

// A missing or empty file leaves pid at -1, and text that is no number gives 0. The shell creates
// the file before echo fills it, so a caller polling for a pid has to test for > 0, not for the
// file's existence.
pid_t PidIn(const fs::path& file) {
  std::ifstream in(file);
  pid_t pid = -1;
  in >> pid;
  return pid;
}

// An `lp` of our own, first on PATH.
std::vector<std::pair<std::string, std::string>> FakeLp(const fs::path& dir,
                                                        const std::string& body) {
  // No error if the directory is already there, so a second call for the same dir just replaces
  // the script.
  const fs::path bin = dir / "bin";
  fs::create_directory(bin);
  // The temporary stream closes at the end of this statement. That matters because Linux refuses
  // to execute a file that is still open for writing.
  std::ofstream(bin / "lp") << "#!/bin/sh\n" << body;
  fs::permissions(bin / "lp", fs::perms::owner_all);
  // The old PATH stays behind bin so that the script still finds cat and sleep. Only the returned
  // list carries the change; the test's own environment is left alone.
  const char* path = std::getenv("PATH");
  return {{"PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
}

// Disk mode's range print of record 1, up to the moment the job goes to the printer.
void PrintRecordOne(TerminalSession& s) {
  // Each key is sent only once the prompt that takes it is on the screen. A failed ASSERT leaves
  // this helper but not the test that called it, which carries on with its next step.
  s.Send(kF7);
  ASSERT_TRUE(s.WaitForText("1-----working with telk")) << s.Dump();
  s.Send("2");
  ASSERT_TRUE(s.WaitForText("F3:Print")) << s.Dump();
  s.Send(kF3);
  ASSERT_TRUE(s.WaitForText("Input filename:")) << s.Dump();
  s.Send("VELDAR.PRM\r");
  ASSERT_TRUE(s.WaitForText("Input start serial number:")) << s.Dump();
  // Start and end are both 1, so the range holds just the S1 record that SetUp wrote.
  s.Send("1\r");
  ASSERT_TRUE(s.WaitForText("Input end serial number:")) << s.Dump();
  s.Send("1\r");
  ASSERT_TRUE(s.WaitForText("Make printer ready & press any key")) << s.Dump();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Input something if you like:")) << s.Dump();
  s.Send("\r");
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0 ||
        access(BinaryPath("telk-sim").c_str(), X_OK) != 0) {
      GTEST_SKIP() << "korax or telk-sim is not built";
    }
    // The name has to match the one PrintRecordOne types, and the serial the range it asks for.
    std::ofstream(dir_.path() / "VELDAR.PRM", std::ios::binary) << "S1\r\n#00=5\r\n";
  }
  ScratchDir dir_{"printer"};
};

TEST_F(Printing, AHangingLpLeavesTheProgramResponsiveAndDiesWithIt) {
  // $0 is the script's own path, so the two pids land beside it as bin/lp.pid and
  // bin/lp.sleep.pid. $$ is the shell and $! the sleep it started; wait keeps the shell alive as
  // long as the sleep.
  const auto env = FakeLp(dir_.path(),
                          "echo $$ > \"$0.pid\"\n"
                          "sleep 600 &\n"
                          "echo $! > \"$0.sleep.pid\"\n"
                          "wait\n");
  auto s = StartAtTerminalScreen({"--simulate"}, dir_.path(), "\r", env);
  ASSERT_NE(s, nullptr);
  PrintRecordOne(*s);
  const fs::path sleep_pid = dir_.path() / "bin" / "lp.sleep.pid";
  // This pid is written last, so once it can be read lp.pid is there too.
  ASSERT_TRUE(s->WaitUntil([&] { return PidIn(sleep_pid) > 0; })) << "lp never ran";

  // The screen still follows the terminal while lp hangs.
  s->Resize(70, 20);
  ASSERT_TRUE(s->WaitForText("Please enlarge to 80 x 25 (now 70 x 20)")) << s->Dump();
  s->Resize(80, 25);
  ASSERT_TRUE(s->WaitForText("F3:Print")) << s->Dump();

  s->Send("\x03");
  // 130 is 128 + 2, the number of SIGINT.
  EXPECT_EQ(s->WaitForExit(), 130);
  EXPECT_FALSE(s->AltScreen());
  const pid_t lp = PidIn(dir_.path() / "bin" / "lp.pid");
  const pid_t sleeper = PidIn(sleep_pid);
  ASSERT_GT(lp, 0);
  // The sleep is checked apart from the shell, since killing lp alone would leave its child
  // running. Two seconds is far below the 600 it would sleep, so an end seen here is not its
  // natural one.
  ASSERT_TRUE(s->WaitUntil([&] { return ProcessEnded(lp) && ProcessEnded(sleeper); }, 2s))
      << "lp or what it started outlived korax";
}

TEST_F(Printing, AFailedPrintIsExplainedInTheLogAndOnStandardErrorAtTheEnd) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::string reason;
  };
  // The first lp reads its whole input before it fails, so the job is taken in full and the only
  // complaint is its own text. The second case keeps PATH as it is and names a device path that
  // does not exist.
  const std::vector<Case> cases = {
      {"lp refuses",
       FakeLp(dir_.path(),
              "cat > /dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n"),
       "lp: The printer or class does not exist."},
      {"device unplugged",
       {{"KORAX_LPT1", "/dev/nonexistent-lp0"}},
       "/dev/nonexistent-lp0: No such file or directory"},
  };
  ASSERT_FALSE(fs::exists("/dev/nonexistent-lp0")) << "left there by something else";
  for (const Case& c : cases) {
    const fs::path log = dir_.path() / "line.log";
    // The log checked below then holds this case's run alone.
    fs::remove(log);
    auto s = StartAtTerminalScreen({"--simulate", "--log", log.string()}, dir_.path(), "\r", c.env);
    ASSERT_NE(s, nullptr) << c.what;
    PrintRecordOne(*s);
    ASSERT_TRUE(s->WaitUntil([&] { return s->Row(24).starts_with("Cannot open the printer! "); }))
        << c.what << "\n"
        << s->Dump();
    s->Send(kF1);  // out of disk mode
    ASSERT_TRUE(s->WaitForText("Command : ")) << c.what << "\n" << s->Dump();
    s->Send(kF1);
    EXPECT_EQ(s->WaitForExit(), 0) << c.what;
    EXPECT_TRUE(s->WaitForText("korax: print job failed: " + c.reason, 2s)) << c.what << "\n"
                                                                            << s->Dump();
    EXPECT_NE(ReadWholeFile(log).find("printer: " + c.reason), std::string::npos)
        << c.what << "\n"
        << ReadWholeFile(log);
  }
  // Opening the printer must not have created a plain file under that name, which a run with
  // rights to write in /dev could do.
  EXPECT_FALSE(fs::exists("/dev/nonexistent-lp0"));
}

}  // namespace
}  // namespace korax::e2e
