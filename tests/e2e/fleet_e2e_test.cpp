// The fleet commands of the real korax against telk-sim on a pseudo-terminal: every command,
// the drive's faults, two saves into one file at once, the device's errors, a stop signal in
// the middle of a backup, the line log, and the progress line on a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_process.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;

TEST(Fleet, BackupDiffChangeRestoreAgainstTheDrive) {
  const ScratchDir dir("fleet-roundtrip");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);

  Ran r = Korax(dir.path(), On(*drive, {"backup", "line3", "12345"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "S12345 saved to " + (dir.path() / "line3.prm").string() +
                       " (appended, 64 parameters)\n");
  EXPECT_EQ(r.err, "");
  const std::string saved = ReadWholeFile(dir.path() / "line3.prm");
  EXPECT_EQ(saved.substr(0, 17), "S12345\r\n#00=2500\r");
  EXPECT_EQ(Lines(saved).size(), 65U);

  r = Korax(dir.path(), On(*drive, {"diff", "line3", "12345"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  // A value changed on the drive: a line to it, sent as a file.
  std::ofstream(dir.path() / "change.txt") << "#07=2999\n";
  r = Korax(dir.path(), On(*drive, {"send", "change.txt"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWholeFile(dir.path() / "TELK.ERR"), "");
  r = Korax(dir.path(), On(*drive, {"diff", "line3", "12345"}));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "number  name        live  saved\n"
            "#07     Max. speed  2999  3000\n");

  // The restore tells what it changed, and where it kept the drive's set before it.
  r = Korax(dir.path(), On(*drive, {"restore", "line3", "12345"}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string changes =
      "number  name        before  after\n"
      "#07     Max. speed  2999    3000\n"
      "undo: S12345 in ";
  ASSERT_EQ(r.out.substr(0, changes.size()), changes) << r.out;
  const std::string undo = r.out.substr(changes.size(), r.out.size() - changes.size() - 1);
  EXPECT_EQ(undo.rfind((dir.path() / "line3-undo-").string(), 0), 0U) << undo;
  std::string before = saved;
  before.replace(before.find("#07=3000"), 8, "#07=2999");
  EXPECT_EQ(ReadWholeFile(undo), before);
  r = Korax(dir.path(), On(*drive, {"diff", "line3", "12345", "--json"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"differences\": []"), std::string::npos) << r.out;
  EXPECT_EQ(ReadWholeFile(dir.path() / "line3.prm"), saved);

  // Undone as any record is restored; a dry run of it first shows what it would change.
  r = Korax(dir.path(), On(*drive, {"restore", undo, "12345", "--dry-run"}));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "number  name        before  after\n"
            "#07     Max. speed  3000    2999\n");
  r = Korax(dir.path(), On(*drive, {"restore", undo, "12345"}));
  EXPECT_EQ(r.status, 0) << r.err;
  r = Korax(dir.path(), On(*drive, {"diff", "line3", "12345"}));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "number  name        live  saved\n"
            "#07     Max. speed  2999  3000\n");
}

TEST(Fleet, TheDataTableStatusRecordsAndMonitor) {
  const ScratchDir dir("fleet-others");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);

  Ran r = Korax(dir.path(), On(*drive, {"table", "backup", "line3", "7"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(ReadWholeFile(dir.path() / "line3.dtl")).size(), 97U);
  r = Korax(dir.path(), On(*drive, {"table", "diff", "line3", "7"}));
  EXPECT_EQ(r.status, 0) << r.err;
  // The name is given with its extension here and without it above; both must reach the same file.
  r = Korax(dir.path(), On(*drive, {"table", "restore", "line3.dtl", "7"}));
  EXPECT_EQ(r.status, 0) << r.err;

  // Works on the file alone, so it runs without the options for a drive.
  r = Korax(dir.path(), {"records", "line3.dtl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "serial  line  values\n7       1     48\n");

  r = Korax(dir.path(), On(*drive, {"status"}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 15U) << r.out;
  // Bits 0, 1 and 4 are 1 + 2 + 16 = 19, which is 0x13.
  EXPECT_EQ(lines[0], "#INST(bit): 0000000000010011  0x0013  bits 0 1 4");
  EXPECT_EQ(lines[14], "MODE      : POSITION");

  // The drive's position stream: MON once, then what it sends by itself.
  r = Korax(dir.path(), On(*drive, {"monitor", "MON", "--listen", "--for", "0.5"}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = Lines(r.out);
  // The header and at least four rows. How many the stream yields in half a second depends on
  // timing, so there is only a lower bound.
  ASSERT_GE(rows.size(), 5U) << r.out;
  EXPECT_EQ(rows[0], "time,answer,value");
  EXPECT_EQ(rows[1].size(), 24U + 2 + 1 + 1) << rows[1];  // "...Z,0,0"
  EXPECT_EQ(rows[1].substr(24), ",0,0");

  r = Korax(dir.path(),
            On(*drive, {"monitor", "#00", "--every", "100", "--for", "0.35", "--csv", "p.csv"}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> csv = Lines(ReadWholeFile(dir.path() / "p.csv"));
  // Samples at 0, 100, 200 and 300 ms fit into 0.35 s, which makes four rows under the header.
  ASSERT_EQ(csv.size(), 5U);
  EXPECT_EQ(csv[4].substr(24), ",2500,2500");
}

TEST(Fleet, SendReportsTheDrivesInterruptions) {
  const ScratchDir dir("fleet-send");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  // Lines the drive does not know: each is answered with an error, an interruption.
  std::string file;
  // Forty lines, settings of #00 to #09 alternating with twenty lines of hello.
  for (int i = 0; i < 20; ++i) file += "#0" + std::to_string(i % 10) + "=1\nhello\n";
  std::ofstream(dir.path() / "job.txt") << file;
  const Ran r = Korax(dir.path(), On(*drive, {"send", "job.txt"}));
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> reports = Lines(r.out);
  EXPECT_GE(reports.size(), 19U) << r.out;
  // at() throws on an empty list, where [] would be undefined; the EXPECT above does not stop the
  // test.
  EXPECT_EQ(reports.at(0).rfind("E-S at line ", 0), 0U);
  std::string logged;
  // TELK.ERR must hold the same reports in the same order as standard output, but with CR LF line
  // ends, so the expected text is rebuilt from the output.
  for (const std::string& line : reports) logged += line + "\r\n";
  EXPECT_EQ(ReadWholeFile(dir.path() / "TELK.ERR"), logged);
}

// A drive that does not answer, or answers garbled, leaves the record file byte for byte as
// it was, and the status says so.
TEST(Fleet, FaultsOfTheDriveLeaveTheFileAsItWas) {
  struct Case {
    const char* fault;
    std::vector<std::string> extra;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"silent",
       {"--timeout", "0.5"},
       "korax: the drive did not answer parameter #00 (resolution) within 0.5 s\n"},
      {"no-cr",
       {"--timeout", "0.5"},
       "korax: the drive did not answer parameter #00 (resolution) within 0.5 s\n"},
      {"slow",
       {"--timeout", "0.2"},
       "korax: the drive did not answer parameter #00 (resolution) within 0.2 s\n"},
      // Noise garbles an answer or comes between answers, whichever it meets first.
      {"noise", {}, "noise"},
  };
  for (const Case& c : cases) {
    const ScratchDir dir(std::string("fleet-") + c.fault);
    auto drive = Drive({"--fault", c.fault});
    ASSERT_NE(drive, nullptr);
    const std::string before = "S1\r\n#00=1\r\n";
    std::ofstream(dir.path() / "set.prm", std::ios::binary) << before;
    std::vector<std::string> args = On(*drive, {"backup", "set", "2"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Ran r = Korax(dir.path(), args);
    EXPECT_EQ(r.status, 4) << c.fault << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.fault << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadWholeFile(dir.path() / "set.prm"), before) << c.fault;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
        << c.fault << ": nothing but the file and the command's output";
  }
  // A slow drive within the limit gives its answers.
  const ScratchDir dir("fleet-slow-ok");
  auto drive = Drive({"--fault", "slow"});
  ASSERT_NE(drive, nullptr);
  const Ran r = Korax(dir.path(), On(*drive, {"monitor", "#00", "--every", "100", "--for", "1"}));
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_GE(Lines(r.out).size(), 2U) << r.out;
  EXPECT_EQ(Lines(r.out)[1].substr(24), ",2500,2500");
}

// A line whose answers are not the answers to their questions: a backup saves nothing, the
// record file is byte for byte as it was, and the line on the standard error says where it was
// seen. A restore sends nothing: its read of the drive's set for the undo record finds it out.
TEST(Fleet, ALineOutOfStepLeavesTheFileAndTheDriveAsTheyWere) {
  struct Case {
    std::vector<std::string> drive;
  };
  const std::vector<Case> cases = {
      {{"--fault", "echo"}},
      {{"--fault", "twice"}},
      {{"--fault", "unasked"}},
      {{"--bus", "1,2"}},  // two drives, both answering what is addressed to no one
  };
  for (const Case& c : cases) {
    const std::string label = c.drive[0] + " " + c.drive[1];
    const ScratchDir dir("fleet-step");
    auto drive = Drive(c.drive);
    ASSERT_NE(drive, nullptr);
    const std::string before = "S1\r\n#00=1\r\n";
    std::ofstream(dir.path() / "set.prm", std::ios::binary) << before;
    Ran r = Korax(dir.path(), On(*drive, {"backup", "set", "2"}));
    EXPECT_EQ(r.status, 4) << label << ": " << r.err;
    EXPECT_EQ(r.err.rfind("korax: out of step with the drive: ", 0), 0U) << label << ": " << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 16), "; nothing saved\n") << label << ": " << r.err;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(ReadWholeFile(dir.path() / "set.prm"), before) << label;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
        << label << ": nothing but the file and the command's output";

    std::string record = "S7\r\n";
    for (int n = 0; n < 64; ++n)
      record += "#" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "=1\r\n";
    std::ofstream(dir.path() / "new.prm", std::ios::binary) << record;
    auto fresh = Drive(c.drive);  // the unasked line comes once in a drive's life
    ASSERT_NE(fresh, nullptr);
    r = Korax(dir.path(), On(*fresh, {"restore", "new", "7"}));
    EXPECT_EQ(r.status, 4) << label << ": " << r.err;
    const std::string end = "; nothing sent\n";
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << label << ": " << r.err;
  }
}

// A record whose lines are out of order is compared by number or not at all: diff and restore
// both refuse it (exit 5, the number named), where diff once took the values by their place.
TEST(Fleet, ARecordOutOfOrderIsNeitherComparedNorRestored) {
  const ScratchDir dir("fleet-order");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  Ran r = Korax(dir.path(), On(*drive, {"backup", "set", "1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string record = ReadWholeFile(dir.path() / "set.prm");
  const std::size_t five = record.find("#05=0\r\n");
  record.replace(five, 14, "#06=0\r\n#05=0\r\n");
  std::ofstream(dir.path() / "set.prm", std::ios::binary) << record;
  const std::string why = " S1 in " + (dir.path() / "set.prm").string() +
                          ": its lines are out of order: parameter #05 stands on line 8, behind "
                          "#06\n";
  r = Korax(dir.path(), On(*drive, {"diff", "set", "1"}));
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.err, "korax: cannot compare" + why);
  r = Korax(dir.path(), On(*drive, {"restore", "set", "1"}));
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.err, "korax: cannot restore" + why);
}

// Two drives on one line (telk-sim --bus): each by its axis name; a restore without one is
// refused before anything is sent, so neither drive is changed.
TEST(Fleet, EachDriveOfABusByItsAxisName) {
  const ScratchDir dir("fleet-bus");
  auto drive = Drive({"--bus", "1,2"});
  ASSERT_NE(drive, nullptr);
  for (const char* axis : {"1", "2"}) {
    const Ran r = Korax(dir.path(), On(*drive, {"backup", "bus", axis, "--axis", axis}));
    ASSERT_EQ(r.status, 0) << axis << ": " << r.err;
  }
  // The two records are the two drives' sets: they differ in the axis name alone.
  Ran r = Korax(dir.path(), {"diff", "bus", "1", "bus", "2"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "number  name       first  second\n"
            "#33     axis name  1      2\n");

  std::string changed = ReadWholeFile(dir.path() / "bus.prm");
  changed = changed.substr(changed.find("S2\r\n"));
  changed.replace(changed.find("#07=3000"), 8, "#07=1234");
  changed.replace(0, 2, "S3");
  std::ofstream(dir.path() / "new.prm", std::ios::binary) << changed;
  r = Korax(dir.path(), On(*drive, {"restore", "new", "3"}));
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - 15), "; nothing sent\n") << r.err;
  for (const char* axis : {"1", "2"}) {
    r = Korax(dir.path(), On(*drive, {"diff", "bus", axis, "--axis", axis}));
    EXPECT_EQ(r.status, 0) << axis << ": " << r.out << r.err;
  }
  r = Korax(dir.path(), On(*drive, {"restore", "new", "3", "--axis", "2"}));
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  r = Korax(dir.path(), On(*drive, {"diff", "bus", "1", "--axis", "1"}));
  EXPECT_EQ(r.status, 0) << "drive 1 untouched: " << r.out << r.err;
  r = Korax(dir.path(), On(*drive, {"diff", "new", "3", "--axis", "2"}));
  EXPECT_EQ(r.status, 0) << "drive 2 has the record: " << r.out << r.err;
}

// A backup stopped at any moment, by a signal it takes or by SIGKILL, leaves an answer on its
// way or a question half in the drive: the next backup drops the one and ends the other before
// its first question, and saves the drive's own set.
TEST(Fleet, ABackupAfterAStoppedOneSavesTheDrivesSet) {
  const ScratchDir dir("fleet-stopped");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  Ran r = Korax(dir.path(), On(*drive, {"backup", "ref", "1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string body = ReadWholeFile(dir.path() / "ref.prm").substr(4);  // behind "S1\r\n"
  struct Moment {
    int signo;
    int after_ms;  // a whole backup at 9600 bps takes about 480 ms
  };
  const std::vector<Moment> moments = {
      {SIGTERM, 30}, {SIGTERM, 150}, {SIGTERM, 300}, {SIGTERM, 440}, {SIGTERM, 470},
      {SIGKILL, 30}, {SIGKILL, 151}, {SIGKILL, 302}, {SIGKILL, 443}, {SIGKILL, 471},
  };
  int serial = 10;
  for (const Moment& m : moments) {
    const std::string label = std::to_string(m.signo) + " after " + std::to_string(m.after_ms);
    {
      Command stopped(dir.path(), On(*drive, {"backup", "cut", std::to_string(serial)}), "cut");
      std::this_thread::sleep_for(std::chrono::milliseconds(m.after_ms));
      kill(stopped.pid(), m.signo);
      stopped.Wait();
    }
    ++serial;
    r = Korax(dir.path(), On(*drive, {"backup", "next", std::to_string(serial)}));
    ASSERT_EQ(r.status, 0) << label << ": " << r.err;
    const std::string next = ReadWholeFile(dir.path() / "next.prm");
    const std::string header = "S" + std::to_string(serial) + "\r\n";
    ASSERT_NE(next.find(header + body), std::string::npos) << label << "\n" << next;
  }
}

TEST(Fleet, TwoBackupsIntoOneFileAtOnceBothEndUpInIt) {
  const ScratchDir dir("fleet-two");
  // Each backup needs a drive of its own, because a second korax on a device in use is refused.
  auto first = Drive();
  auto second = Drive();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The constructors return as soon as the processes are started, so both backups run side by side
  // before either is waited for.
  Command a(dir.path(), On(*first, {"backup", "plant", "A1"}), "a");
  Command b(dir.path(), On(*second, {"backup", "plant", "B2"}), "b");
  const Ran ra = a.Wait();
  const Ran rb = b.Wait();
  EXPECT_EQ(ra.status, 0) << ra.err;
  EXPECT_EQ(rb.status, 0) << rb.err;
  const Ran list = Korax(dir.path(), {"records", "plant.prm"});
  EXPECT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> rows = Lines(list.out);
  // The header and one row for each record. Either backup may save first, so the checks below do
  // not depend on the order.
  ASSERT_EQ(rows.size(), 3U) << list.out;
  EXPECT_EQ(rows[1].substr(rows[1].size() - 2), "64");
  EXPECT_EQ(rows[2].substr(rows[2].size() - 2), "64");
  const std::string file = ReadWholeFile(dir.path() / "plant.prm");
  EXPECT_NE(file.find("SA1\r\n#00=2500\r\n"), std::string::npos);
  EXPECT_NE(file.find("SB2\r\n#00=2500\r\n"), std::string::npos);
}

// Whether process `pid` has `device` open, waiting up to 10 s for it.
bool HoldsOpen(pid_t pid, const std::string& device) {
  // Linux lists a process's open descriptors here as links to the files behind them, so device
  // must be the real path and not a link to it.
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int i = 0; i < 1000; ++i) {
    std::error_code ec;
    // With an error code, a process that is already gone gives an empty listing instead of an
    // exception, and the loop tries again.
    for (const auto& fd : fs::directory_iterator(fds, ec)) {
      if (fs::read_symlink(fd.path(), ec) == device) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Fleet, TheDeviceCannotBeUsed) {
  const ScratchDir dir("fleet-device");
  std::ofstream(dir.path() / "plain.txt") << "x";
  struct Case {
    std::string device;
    std::string err;
  };
  for (const Case& c :
       {Case{"/dev/korax-no-such-port", "korax: /dev/korax-no-such-port: no such device\n"},
        Case{(dir.path() / "plain.txt").string(),
             "korax: " + (dir.path() / "plain.txt").string() + ": not a serial device\n"}}) {
    // Status 3 stands for a device that cannot be used, whether it is missing, of the wrong kind
    // or, further down, taken.
    const Ran r = Korax(dir.path(), {"status", "--com1", c.device});
    EXPECT_EQ(r.status, 3) << c.device;
    EXPECT_EQ(r.err, c.err);
  }

  // A second korax on a device in use is refused.
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  // The 5 s only have to outlast the second command's attempt; the signal below ends the listening
  // before that.
  Command listening(dir.path(), On(*drive, {"monitor", "--listen", "--for", "5"}), "listen");
  // The second starts once the first has the device open (seen in its descriptors, so the
  // test never takes the device from it), with time to lock it.
  ASSERT_TRUE(HoldsOpen(listening.pid(), drive->device()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Ran r = Korax(dir.path(), On(*drive, {"status"}));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "korax: " + drive->device() + ": in use by another program\n");
  kill(listening.pid(), SIGTERM);
  const Ran stopped = listening.Wait();
  EXPECT_EQ(stopped.status, 143);
  EXPECT_EQ(stopped.err, "korax: stopped by SIGTERM\n");
}

TEST(Fleet, AStopSignalDuringABackupWritesNothing) {
  const ScratchDir dir("fleet-stop");
  auto drive = SimulatedDriveProcess::Start();  // 1200 bps: the read takes seconds
  ASSERT_NE(drive, nullptr);
  const std::string before = "S1\r\n#00=1\r\n";
  std::ofstream(dir.path() / "set.prm", std::ios::binary) << before;
  // Both rounds use the same file and drive, so the second also shows that the drive can be opened
  // again after a stopped run.
  for (const int signo : {SIGTERM, SIGINT}) {
    Command backup(dir.path(), {"backup", "set", "2", "--com1", drive->device()});
    // Long enough for the read to be under way. A backup that had already finished would end with
    // status 0 and a changed file, so bad timing fails the test and does not pass unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(backup.pid(), signo);
    const Ran r = backup.Wait();
    EXPECT_EQ(r.status, 128 + signo);
    EXPECT_EQ(ReadWholeFile(dir.path() / "set.prm"), before);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Fleet, TheLineLogAndTheSimulatedDrive) {
  const ScratchDir dir("fleet-log");
  Ran r = Korax(dir.path(), {"--simulate", "status", "--log", "line.log"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string log = ReadWholeFile(dir.path() / "line.log");
  EXPECT_NE(log.find("session: COM1 /dev/pts/"), std::string::npos) << log;
  // In the log > marks what korax sent and < what the drive answered, with the carriage return
  // spelled out as <CR>.
  EXPECT_NE(log.find(" > !inst<CR>\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" < 0000000000010011<CR>\n"), std::string::npos) << log;

  r = Korax(dir.path(),
            {"--simulate", "--sim-fault", "silent", "backup", "x", "1", "--timeout", "0.3"});
  EXPECT_EQ(r.status, 4) << r.err;
  // There was no file to begin with, so a failed backup must not leave even an empty one.
  EXPECT_FALSE(fs::exists(dir.path() / "x.prm"));

  // A log that cannot be opened is a file error, and the command does not run.
  r = Korax(dir.path(), {"--simulate", "backup", "x", "1", "--log", "no-such-dir/line.log"});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("korax: cannot open the log file "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "x.prm"));
}

TEST(Fleet, ProgressOnATerminalIsWipedAtTheEnd) {
  const ScratchDir dir("fleet-progress");
  auto drive = SimulatedDriveProcess::Start();  // 1200 bps: the read takes seconds
  ASSERT_NE(drive, nullptr);
  // Command sends the output to files, so a run on a real terminal needs a TerminalSession.
  Launch launch;
  launch.args = {"backup", "set", "1", "--com1", drive->device()};
  launch.cwd = dir.path().string();
  auto session = TerminalSession::Start(BinaryPath("korax"), launch);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->WaitForText("reading parameter ")) << session->Dump();
  EXPECT_EQ(session->WaitForExit(), 0);
  // Takes in what korax wrote just before it ended, so that the screen checked next is the final
  // one.
  session->Pump();
  EXPECT_EQ(session->Dump().find("reading parameter"), std::string::npos) << session->Dump();
  // The result stands on the first row, so the wiped progress has not left a blank line above it.
  EXPECT_NE(session->Row(1).find("S1 saved to "), std::string::npos) << session->Dump();
  EXPECT_FALSE(session->AltScreen());
}

}  // namespace
}  // namespace korax::e2e
