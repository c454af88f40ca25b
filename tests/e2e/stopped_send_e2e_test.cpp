// No half command: korax stopped by SIGTERM or SIGINT at any moment of a send — restore, table
// restore, send, and F2 of the parameters and the data table and F6 on the screen — lets the
// line going out finish with its CR. The drive's own log shows every line it got whole, and
// its values read back afterwards are each the old one or the one sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_process.hpp"
#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

std::string Two(int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); }

// The lines the drive got, as its log has them ("<seconds> < text").
std::vector<std::string> LinesGot(const std::filesystem::path& log) {
  std::vector<std::string> got;
  for (const std::string& line : Lines(ReadWholeFile(log))) {
    const std::size_t mark = line.find(" < ");
    if (mark != std::string::npos)
      got.push_back(line.substr(mark + 3));
    else if (line.size() > 2 && line.substr(line.size() - 2) == " <")
      got.push_back("");
  }
  return got;
}

// The stop moments after the first line of the send reached the drive (a restore reads the
// drive's set for its undo record first), over the send of 64 lines at 9600 bps (about 10 ms a
// line), and the signal.
struct Stop {
  int signo;
  int ms;
};
const std::vector<Stop> kStops = {{SIGTERM, 30}, {SIGINT, 121}, {SIGTERM, 257}, {SIGINT, 414}};

// Waits (up to 10 s) until the drive's log shows one of `lines`: the send has begun.
bool SendBegun(const std::filesystem::path& log, const std::set<std::string>& lines) {
  for (int i = 0; i < 10'000; ++i) {
    for (const std::string& line : LinesGot(log)) {
      if (lines.count(line)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

struct Send {
  const char* label;
  std::vector<std::string> args;  // in the test's directory, on the drive
  bool table;                     // read back as the data table
};

// Stops the send at each moment, then reads the drive back.
void StopEachMoment(const Send& send) {
  const ScratchDir dir("stopped-send");
  std::string record = "S7\r\n", table = "S7\r\n", job;
  std::set<std::string> whole;  // every line the drive may get but a question
  for (int n = 0; n < 64; ++n) {
    const std::string line = "#" + Two(n) + "=7" + Two(n);
    record += line + "\r\n";
    job += line + "\n";
    if (!send.table) whole.insert(line);
  }
  for (int n = 0; n < 48; ++n) {
    table += "#DTPT=" + Two(n) + "\r\n*DTPT=9" + Two(n) + "\r\n";
    if (send.table) whole.insert("*DTPT=9" + Two(n));
  }
  std::ofstream(dir.path() / "set.prm", std::ios::binary) << record;
  std::ofstream(dir.path() / "set.dtl", std::ios::binary) << table;
  std::ofstream(dir.path() / "job.txt", std::ios::binary) << job;
  for (const auto& [signo, ms] : kStops) {
    const std::string label = std::string(send.label) + ", signal " + std::to_string(signo) +
                              " at " + std::to_string(ms) + " ms";
    const auto log = dir.path() / "drive.log";
    auto drive = Drive({"--log", log.string()});
    ASSERT_NE(drive, nullptr);
    {
      Command stopped(dir.path(), On(*drive, send.args), "stopped");
      EXPECT_TRUE(SendBegun(log, whole)) << label;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      kill(stopped.pid(), signo);
      const Ran r = stopped.Wait();
      EXPECT_TRUE(r.status == 128 + signo || r.status == 0) << label << ": " << r.err;
    }
    // The next command's lone CR ends whatever half line there was: the log shows it.
    std::vector<std::string> backup = {"backup", "after", "1", "--replace"};
    if (send.table) backup.insert(backup.begin(), "table");
    const Ran after = Korax(dir.path(), On(*drive, backup));
    ASSERT_EQ(after.status, 0) << label << ": " << after.err;
    std::set<std::string> sent;
    for (const std::string& line : LinesGot(log)) {
      const bool question = line.empty() || line == "#33" || line == "*DTPT" ||
                            (line.size() == 3 && line[0] == '#') ||
                            (line.size() == 8 && line.rfind("#DTPT=", 0) == 0);
      if (question) continue;
      EXPECT_TRUE(whole.count(line)) << label << ": a half line '" << line << "'";
      sent.insert(line);
    }
    // Each value read back is the drive's own or the one sent, and sent as the log says.
    const std::string back = ReadWholeFile(dir.path() / (send.table ? "after.dtl" : "after.prm"));
    const int count = send.table ? 48 : 64;
    for (int n = 0; n < count; ++n) {
      const std::string mine = send.table ? "*DTPT=9" + Two(n) : "#" + Two(n) + "=7" + Two(n);
      const bool now = back.find("\r\n" + mine + "\r\n") != std::string::npos;
      EXPECT_EQ(now, sent.count(mine) == 1) << label << ": " << mine;
    }
    std::filesystem::remove(log);
    std::filesystem::remove(dir.path() / "after.prm");
    std::filesystem::remove(dir.path() / "after.dtl");
  }
}

TEST(StoppedSend, ARestoreLeavesNoHalfCommand) {
  StopEachMoment({"restore", {"restore", "set", "7"}, false});
}

TEST(StoppedSend, ASendLeavesNoHalfCommand) {
  StopEachMoment({"send", {"send", "job.txt"}, false});
}

TEST(StoppedSend, ATableRestoreLeavesNoHalfCommand) {
  StopEachMoment({"table restore", {"table", "restore", "set", "7"}, true});
}

// The tools' sends on the screen: F2 of the parameter tool and the data table, and F6.
struct ToolSend {
  const char* label;
  std::function<bool(TerminalSession& s)> start;  // up to the key that starts the send
};

TEST(StoppedSend, TheToolsSendsLeaveNoHalfCommand) {
  const ScratchDir dir("stopped-tools");
  // Values of four characters everywhere, so a write cut short shows in the drive's log.
  std::string values;
  for (int n = 0; n < 64; ++n) {
    values += "#" + Two(n) + "=12" + Two(n) + "\n";
  }
  std::string job;
  for (int n = 0; n < 48; ++n) {
    values += "#DTPT=" + Two(n) + "\n*DTPT=34" + Two(n) + "\n";
    job += "#" + Two(n) + "=12" + Two(n) + "\n";
  }
  std::ofstream(dir.path() / "values.prm", std::ios::binary) << values;
  std::ofstream(dir.path() / "JOB.TXT", std::ios::binary) << job;
  std::set<std::string> whole;
  for (int n = 0; n < 64; ++n) whole.insert("#" + Two(n) + "=12" + Two(n));
  for (int n = 0; n < 48; ++n) whole.insert("*DTPT=34" + Two(n));
  const std::vector<ToolSend> tools = {
      {"F7, F2",
       [](TerminalSession& s) {
         s.Send(kF7);
         if (!s.WaitForText("1-----working with telk")) return false;
         s.Send("1");
         if (!s.WaitForText("KORAX mode")) return false;
         s.Send(kF2);
         return true;
       }},
      {"F9, F2",
       [](TerminalSession& s) {
         s.Send(kF9);
         if (!s.WaitForText("#DTPT[ 0]=3400")) return false;
         s.Send(kF2);
         return true;
       }},
      {"F6",
       [](TerminalSession& s) {
         s.Send(kF6);
         if (!s.WaitForText("Input filename:")) return false;
         s.Send("JOB.TXT\r");
         return true;
       }},
  };
  for (const ToolSend& tool : tools) {
    for (const int ms : {40, 170, 333}) {
      const std::string label = std::string(tool.label) + " at " + std::to_string(ms) + " ms";
      const auto log = dir.path() / "drive.log";
      auto drive = Drive({"--values", (dir.path() / "values.prm").string(), "--log", log.string()});
      ASSERT_NE(drive, nullptr);
      {
        auto s = StartAtTerminalScreen({"--com1", drive->device()}, dir.path(), "2");
        ASSERT_NE(s, nullptr) << label;
        ASSERT_TRUE(tool.start(*s)) << label << "\n" << s->Dump();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        const std::optional<pid_t> korax = KoraxIn(dir.path());
        ASSERT_TRUE(korax.has_value()) << label;
        kill(*korax, SIGTERM);
        EXPECT_EQ(s->WaitForExit(), 143) << label << "\n" << s->Dump();
      }
      // A command's lone CR ends whatever half line the tool left: the log shows it.
      const Ran after = Korax(dir.path(), On(*drive, {"status"}));
      EXPECT_EQ(after.status, 0) << label << ": " << after.err;
      for (const std::string& line : LinesGot(log)) {
        const bool question = line.empty() || line == "*DTPT" || line[0] == '!' ||
                              (line.size() == 3 && line[0] == '#') ||
                              (line.size() == 5 && line[0] == '#') ||  // the status queries
                              (line.size() == 8 && line.rfind("#DTPT=", 0) == 0);
        if (question) continue;
        EXPECT_TRUE(whole.count(line)) << label << ": a half line '" << line << "'";
      }
      std::filesystem::remove(log);
    }
  }
}

}  // namespace
}  // namespace korax::e2e
