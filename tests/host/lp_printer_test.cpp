// LPT1 as an appended file or device and as a spooler given the job on its standard input,
// never blocking and never outlived by the spooler.
#include "host/lp_printer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process_ended.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

namespace fs = std::filesystem;
using korax::testing::ProcessEnded;
using korax::testing::ScratchDir;
using namespace std::chrono_literals;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A job run to its end as the program runs it: handed over, then looked at again until done.
PrintProgress Print(Printer& printer, const std::string& text) {
  auto job = printer.OpenLpt1();
  if (!job) return PrintProgress::kFailed;
  const bool wrote = job->Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  PrintProgress progress;
  while ((progress = job->Finish()) == PrintProgress::kPrinting) {
    std::this_thread::sleep_for(5ms);
  }
  return wrote ? progress : PrintProgress::kFailed;
}

// The shell makes the file before it writes the number, so wait for the whole line.
pid_t PidIn(const fs::path& file) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream in(file);
    std::string line;
    if (std::getline(in, line) && !in.eof() && !line.empty()) return std::stoi(line);
    std::this_thread::sleep_for(5ms);
  }
  return -1;
}

constexpr auto kPrinted = PrintProgress::kPrinted;
constexpr auto kFailed = PrintProgress::kFailed;

TEST(LpPrinter, DeviceFileIsAppendedToJobByJob) {
  ScratchDir dir("korax-lpt");
  const fs::path lpt = dir.path() / "lp0";
  std::ofstream(lpt, std::ios::binary) << "earlier\r\n";
  LpPrinter printer(lpt.string());
  EXPECT_EQ(Print(printer, "#00=250\r\n"), kPrinted);
  EXPECT_EQ(Print(printer, "\f#01=7\r\n"), kPrinted);
  EXPECT_EQ(Slurp(lpt), "earlier\r\n#00=250\r\n\f#01=7\r\n");

  LpPrinter fresh((dir.path() / "new-lpt").string());  // a plain file outside /dev is made
  EXPECT_EQ(Print(fresh, "p\r\n"), kPrinted);
  EXPECT_EQ(Slurp(dir.path() / "new-lpt"), "p\r\n");
  EXPECT_EQ(fresh.failures().ExitReport(), "");
}

// What cannot be a printer is "Cannot open the printer!" and is left as it was: above all, an
// unplugged printer in /dev is not replaced by a plain file that swallows the jobs.
TEST(LpPrinter, WhatCannotBeAPrinterIsRefusedAndNothingIsMade) {
  ScratchDir dir("korax-lpt");
  fs::create_directory(dir.path() / "a-directory");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/korax-no-such-lp1", dir.path() / "dangling");
  struct Case {
    std::string path;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"/dev/korax-no-such-lp0", "No such file or directory"},
      {(dir.path() / "dangling").string(), "No such file or directory"},
      {(dir.path() / "no-such-dir" / "lp0").string(), "No such file or directory"},
      {(dir.path() / "a-directory").string(), "Is a directory"},
      {(dir.path() / "fifo").string(), "no program reads this pipe"},
  };
  for (const Case& c : cases) {
    LpPrinter printer(c.path);
    EXPECT_EQ(printer.OpenLpt1(), nullptr) << c.path;
    EXPECT_EQ(printer.failures().ExitReport(),
              "korax: print job failed: " + c.path + ": " + c.why + "\n");
  }
  EXPECT_FALSE(fs::exists("/dev/korax-no-such-lp0"));
  EXPECT_FALSE(fs::exists("/dev/korax-no-such-lp1"));
  EXPECT_FALSE(fs::exists(dir.path() / "no-such-dir"));
}

// A printer that takes nothing (its buffer full, offline) fails the job after the time limit;
// no look at it ever blocks.
TEST(LpPrinter, ADeviceThatTakesNothingFailsTheJobInTime) {
  ScratchDir dir("korax-lpt");
  const fs::path fifo = dir.path() / "stuck-lp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // opened, never read
  ASSERT_GE(reader, 0);
  LpPrinter printer(fifo.string(), {}, 300'000'000);
  EXPECT_EQ(Print(printer, std::string(1 << 20, 'x')), kFailed);
  EXPECT_EQ(printer.failures().ExitReport(),
            "korax: print job failed: " + fifo.string() + ": took nothing for 1 s\n");
  close(reader);
}

TEST(LpPrinter, SpoolerGetsTheJobOnItsInputAndItsReasonIsKept) {
  ScratchDir dir("korax-lpt");
  const fs::path spooled = dir.path() / "job";
  const std::string big(256 * 1024, 'x');
  struct Case {
    std::string script;
    std::string text;
    PrintProgress progress;
    std::string why;  // what the failure report says
  };
  const std::vector<Case> cases = {
      {"cat > '" + spooled.string() + "'", "#00=250\r\n\f", kPrinted, ""},
      {"cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 1", "page\r\n",
       kFailed, "lp: The printer or class does not exist."},
      {"printf 'lp: one\\r\\n\\033[2Jtwo\\n\\n' >&2; exit 2", big, kFailed, "lp: one; \\x1b[2Jtwo"},
      // C1 controls, in UTF-8 and raw, are escaped like the C0 ones.
      {"printf 'lp: \\302\\2332J \\302\\235 0;x\\302\\234 \\233m\\t.' >&2; exit 2", "p", kFailed,
       "lp: \\xc2\\x9b2J \\xc2\\x9d 0;x\\xc2\\x9c \\x9bm\\x09."},
      {"exit 3", "page\r\n", kFailed, "sh ended with status 3"},
      {"kill -9 $$", "page\r\n", kFailed, "sh was ended by signal 9"},
      {"echo 'request id is lp-1' ; echo noise >&2; cat > /dev/null", "p", kPrinted, ""},
  };
  for (const Case& c : cases) {
    LpPrinter printer("", {"sh", "-c", c.script});
    EXPECT_EQ(Print(printer, c.text), c.progress) << c.script;
    EXPECT_EQ(printer.failures().ExitReport(),
              c.why.empty() ? "" : "korax: print job failed: " + c.why + "\n")
        << c.script;
  }
  EXPECT_EQ(Slurp(spooled), "#00=250\r\n\f");

  LpPrinter missing("", {"korax-no-such-spooler"});
  EXPECT_EQ(Print(missing, "p"), kFailed);
  EXPECT_EQ(missing.failures().ExitReport(),
            "korax: print job failed: cannot run korax-no-such-spooler: No such file or "
            "directory\n");
}

// A spooler that hangs is stopped at the time limit, and one still running when the program
// drops the job (Ctrl-Break, a signal) is stopped then: nothing it started outlives the job.
TEST(LpPrinter, AHangingSpoolerIsStoppedWithEverythingItStarted) {
  for (const bool drop : {false, true}) {
    ScratchDir dir("korax-lpt");
    const fs::path pid_file = dir.path() / "sleep.pid";
    std::vector<std::string> lp = {
        "sh", "-c", "sleep 600 & echo $! > '" + pid_file.string() + "'; wait; exit 0"};
    LpPrinter printer("", lp, 1'000'000'000);
    pid_t sleeper = -1;
    if (drop) {
      auto job = printer.OpenLpt1();
      ASSERT_NE(job, nullptr);
      EXPECT_EQ(job->Finish(), PrintProgress::kPrinting);
      sleeper = PidIn(pid_file);
    } else {
      EXPECT_EQ(Print(printer, "page\r\n"), kFailed);
      EXPECT_EQ(printer.failures().ExitReport(),
                "korax: print job failed: sh did not finish within 1 s\n");
      sleeper = PidIn(pid_file);
    }
    ASSERT_GT(sleeper, 0);
    for (int i = 0; i < 200 && !ProcessEnded(sleeper); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(ProcessEnded(sleeper)) << (drop ? "dropped" : "timed out");
  }
}

}  // namespace
}  // namespace korax
