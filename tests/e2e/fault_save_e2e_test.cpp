// Saves and reads of the real korax that need real processes: two sessions saving into one
// file at the same moment, and a huge file read while Ctrl-C or SIGTERM arrives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Record(const std::string& serial, const std::string& value) {
  std::string text = "S" + serial + "\r\n";
  for (int n = 0; n < 64; ++n) {
    text += "#" + std::to_string(n / 10) + std::to_string(n % 10) + "=" + value + "\r\n";
  }
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

class SaveEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0 ||
        access(BinaryPath("telk-sim").c_str(), X_OK) != 0) {
      GTEST_SKIP() << "korax or telk-sim is not built";
    }
  }
};

// Both sessions read their drive and type their save while a third holder (the test) keeps the
// file locked, as a session in the middle of its own save would. Neither saves while it waits;
// once the lock is let go both do, one after the other, and the file holds every record.
TEST_F(SaveEndToEnd, TwoSessionsSavingAtOnceBothKeepTheirRecords) {
  ScratchDir dir("two-saves");
  const fs::path file = dir.path() / "VELDAR.PRM";
  std::ofstream(file, std::ios::binary) << Record("1", "old");
  auto drive_a = SimulatedDriveProcess::Start({"--bps", "9600"});
  auto drive_b = SimulatedDriveProcess::Start({"--bps", "9600"});
  ASSERT_NE(drive_a, nullptr);
  ASSERT_NE(drive_b, nullptr);
  auto a = StartAtTerminalScreen({"--com1", drive_a->device()}, dir.path(), "2");
  ASSERT_NE(a, nullptr);
  auto b = StartAtTerminalScreen({"--com1", drive_b->device()}, dir.path(), "2");
  ASSERT_NE(b, nullptr);
  for (TerminalSession* s : {a.get(), b.get()}) {
    s->Send(kF7);
    ASSERT_TRUE(s->WaitForText("1-----working with telk")) << s->Dump();
    s->Send("1");
    ASSERT_TRUE(s->WaitUntil([&] { return s->Text(21, 1, 8) == "# 0=2500"; })) << s->Dump();
  }

  const int held = open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const struct {
    TerminalSession* s;
    const char* serial;
  } saves[] = {{a.get(), "21\r"}, {b.get(), "22\r"}};
  for (const auto& save : saves) {
    save.s->Send(kF3);
    ASSERT_TRUE(save.s->WaitForText("Input filename (.PRM)")) << save.s->Dump();
    save.s->Send("\r");
    ASSERT_TRUE(save.s->WaitForText("Input serial number:")) << save.s->Dump();
    save.s->Send(save.serial);
  }
  a->Pump(300ms);
  b->Pump(300ms);
  EXPECT_FALSE(a->WaitForText("Last file saved to ", 0ms)) << a->Dump();
  EXPECT_FALSE(b->WaitForText("Last file saved to ", 0ms)) << b->Dump();
  EXPECT_EQ(ReadWholeFile(file), Record("1", "old"));
  close(held);

  for (TerminalSession* s : {a.get(), b.get()}) {
    ASSERT_TRUE(s->WaitForText("Last file saved to ")) << s->Dump();
  }
  const std::string saved = ReadWholeFile(file);
  EXPECT_EQ(saved.rfind(Record("1", "old"), 0), 0u) << saved;
  EXPECT_EQ(Count(saved, "\r\nS21\r\n#00=2500\r\n"), 1u) << saved;
  EXPECT_EQ(Count(saved, "\r\nS22\r\n#00=2500\r\n"), 1u) << saved;
  EXPECT_EQ(Count(saved, "\r\n"), 3u * 65) << saved;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "VELDAR.PRM") << "left behind";
  }
  for (TerminalSession* s : {a.get(), b.get()}) {
    s->Send(kF1);
    ASSERT_TRUE(s->WaitForText("Command : ")) << s->Dump();
    s->Send(kF1);
    EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
  }
}

// 64 GiB of zeros (a sparse file) would take minutes to search; Ctrl-C and SIGTERM end the
// look at once.
TEST_F(SaveEndToEnd, AHugeFileGivesWayToCtrlCAndTerminate) {
  for (const int signo : {0, SIGTERM}) {
    ScratchDir dir("huge");
    std::ofstream(dir.path() / "BIG.PRM").close();
    fs::resize_file(dir.path() / "BIG.PRM", std::uintmax_t{64} << 30);
    auto s = StartAtTerminalScreen({"--simulate"}, dir.path(), "\r");
    ASSERT_NE(s, nullptr);
    s->Send(kF7);
    ASSERT_TRUE(s->WaitForText("2-----working with disk")) << s->Dump();
    s->Send("2");
    ASSERT_TRUE(s->WaitForText("F2:Look")) << s->Dump();
    s->Send(kF2);
    ASSERT_TRUE(s->WaitForText("Input filename:")) << s->Dump();
    s->Send("a:big.prm\r");
    ASSERT_TRUE(s->WaitForText("Input serial number:")) << s->Dump();
    s->Send("1\r");
    s->Pump(300ms);
    EXPECT_FALSE(s->WaitForText("Cannot find this number!", 0ms)) << "the search is over early";
    // The program, not the simulated drive it runs in a child of its own.
    std::optional<pid_t> pid;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code error;
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (fs::read_symlink(entry.path() / "cwd", error) == dir.path() &&
          fs::read_symlink(entry.path() / "exe", error).filename() == "korax" &&
          (!pid || std::stoi(name) < *pid)) {
        pid = std::stoi(name);
      }
    }
    ASSERT_TRUE(pid.has_value());
    if (signo == 0) {
      s->Send("\x03");
    } else {
      kill(*pid, signo);
    }
    EXPECT_EQ(s->WaitForExit(3s), signo == 0 ? 130 : 128 + signo) << s->Dump();
    EXPECT_FALSE(s->AltScreen());
  }
}

}  // namespace
}  // namespace korax::e2e
