// Outcomes told as they are, by the real korax: a record file that another program keeps
// locked, a save into a directory that cannot be read (and so not synced), failures in their
// own words (too many open files, not a directory), and a listing of a file of many records
// under a limit on memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/command_process.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// `flock line1.prm korax backup line1.prm L2`, the usual way to keep cron jobs apart: the lock
// is another program's for longer than --lock-wait, and the backup gives up, saying so.
TEST(FaultOutcome, AFileAnotherProgramKeepsLockedIsWaitedForThenRefused) {
  const ScratchDir dir("fault-lock");
  const std::string before = "S1\r\n#00=1\r\n";
  std::ofstream(dir.path() / "line1.prm", std::ios::binary) << before;
  const int held = open((dir.path() / "line1.prm").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const Ran r = Korax(dir.path(), {"--simulate", "--bps", "9600", "backup", "line1.prm", "L2",
                                   "--lock-wait", "0.5"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "korax: cannot write " + (dir.path() / "line1.prm").string() +
                       ": locked by another program, which kept it for the 0.5 s --lock-wait "
                       "allows; the file is as it was, nothing saved\n");
  EXPECT_EQ(ReadWholeFile(dir.path() / "line1.prm"), before);
  // Let go, the same backup goes through.
  close(held);
  const Ran again = Korax(dir.path(), {"--simulate", "--bps", "9600", "backup", "line1.prm", "L2"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadWholeFile(dir.path() / "line1.prm").substr(0, before.size() + 6),
            before + "SL2\r\n#");
}

// A directory the user may write but not read (0333): the new file is renamed into place, then
// the directory cannot be opened to sync the rename. The record is saved, and said to be, with
// a warning; status 0.
TEST(FaultOutcome, ASaveIntoADirectoryThatCannotBeReadIsSavedWithAWarning) {
  const ScratchDir dir("fault-0333");
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path drop = dir.path() / "drop";
  fs::create_directory(drop);
  fs::permissions(drop, static_cast<fs::perms>(0333));
  CommandSetup setup;
  // Permission bits do not bind root: as root the command runs as nobody.
  setup.before_exec = [] {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(125);
  };
  const Ran r =
      Command(dir.path(), {"--simulate", "--bps", "9600", "backup", "drop/line1", "7"}, setup)
          .Wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "S7 saved to " + (drop / "line1.prm").string() + " (appended, 64 parameters)\n");
  EXPECT_EQ(r.err, "korax: warning: the directory " + drop.string() +
                       " could not be synced (permission denied): the record is saved, but a "
                       "crash of the system may still lose it\n");
  const std::string saved = ReadWholeFile(drop / "line1.prm");
  EXPECT_EQ(saved.substr(0, 17), "S7\r\n#00=2500\r\n#01");
  EXPECT_EQ(Lines(saved).size(), 65U);
}

// Each failure in its own words: a limit on open files is "too many open files", not a full
// disk; a name whose directory is a file is "not a directory", not a link.
TEST(FaultOutcome, EachFailureIsToldInItsOwnWords) {
  const ScratchDir dir("fault-errno");
  std::ofstream(dir.path() / "set.prm") << "S1\r\n#00=1\r\n";
  std::ofstream(dir.path() / "plain.txt") << "x";
  // The smallest limit at which korax starts at all leaves it no descriptor for the file.
  bool seen = false;
  for (rlim_t limit = 3; limit < 16 && !seen; ++limit) {
    CommandSetup setup;
    setup.before_exec = [limit] {
      const rlimit files{limit, limit};
      setrlimit(RLIMIT_NOFILE, &files);
    };
    const Ran r = Command(dir.path(), {"records", "set.prm"}, setup).Wait();
    if (r.status == 127 || r.status == 0) continue;  // not started; or room for the file
    EXPECT_EQ(r.status, 5) << limit;
    EXPECT_EQ(r.err,
              "korax: cannot read " + (dir.path() / "set.prm").string() + ": too many open files\n")
        << limit;
    seen = true;
  }
  EXPECT_TRUE(seen);
  const Ran r = Korax(dir.path(), {"backup", "plain.txt/line1", "1"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "korax: cannot write " + (dir.path() / "plain.txt/line1.prm").string() +
                       ": not a directory\n");
}

// Half a million records: the listing holds one record at a time, so a limit far below what
// the list of them all would take is no matter, as text and as JSON.
TEST(FaultOutcome, AFileOfManyRecordsIsListedInBoundedMemory) {
  const ScratchDir dir("fault-many");
  constexpr int kRecords = 500'000;
  {
    std::ofstream many(dir.path() / "many.prm", std::ios::binary);
    for (int n = 0; n < kRecords; ++n) many << "S\r\n";
  }
  CommandSetup setup;
  setup.before_exec = [] {
    const rlimit memory{48 << 20, 48 << 20};  // the whole list would take hundreds of MB
    setrlimit(RLIMIT_AS, &memory);
  };
  setup.tag = "text";
  Ran r = Command(dir.path(), {"records", "many.prm"}, setup).Wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), kRecords + 1U);
  EXPECT_EQ(lines[0], "serial  line    values");
  EXPECT_EQ(lines[kRecords], "        500000  0");

  setup.tag = "json";
  r = Command(dir.path(), {"records", "many.prm", "--json"}, setup).Wait();
  EXPECT_EQ(r.status, 0) << r.err;
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5U * kRecords + 6);
  EXPECT_EQ(lines[3], "  \"records\": [");
  EXPECT_EQ(lines[lines.size() - 4], "      \"values\": 0");
  EXPECT_EQ(r.out.substr(r.out.size() - 12), "    }\n  ]\n}\n");
}

// --sim-values takes a regular file of a bounded size: /dev/zero would be read without end and
// a FIFO hold the start for ever.
TEST(FaultOutcome, TheSimulatedDrivesValuesComeOnlyFromABoundedRegularFile) {
  const ScratchDir dir("fault-sim-values");
  ASSERT_EQ(mkfifo((dir.path() / "values.fifo").c_str(), 0600), 0);
  {
    std::ofstream big(dir.path() / "big.prm", std::ios::binary);
    for (int n = 0; n < 200'000; ++n) big << "#00=1\r\n";  // 1.4 MB
  }
  std::ofstream(dir.path() / "good.prm") << "#00=1234\n";
  struct Case {
    std::string values;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"/dev/zero", 2, "korax: cannot read the values file /dev/zero: not a regular file\n"},
      {"values.fifo", 2, "korax: cannot read the values file values.fifo: not a regular file\n"},
      {"big.prm", 2,
       "korax: the values file big.prm is larger than 1024 KiB, more than a drive's values "
       "take\n"},
      {"good.prm", 0, ""},
  };
  for (const Case& c : cases) {
    const Ran r = Command(dir.path(), {"--simulate", "--sim-values", c.values, "--bps", "9600",
                                       "diff", "none.prm", "1"})
                      .Wait(10'000);
    if (c.status == 0) {
      EXPECT_EQ(r.status, 5) << "the drive ran, and the record file is missing: " << r.err;
      continue;
    }
    EXPECT_EQ(r.status, c.status) << c.values;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.values;
  }
}

// The nightly recipe of korax(1): parameters and table of a drive replaced every night, each
// file with a backup of its own. Under one name before the dot (line1.prm, line1.dtl) the two
// would share line1.bak, and the table's replace would take the parameters' previous file away.
TEST(FaultOutcome, TheNightlyRecipeKeepsEachFilesPreviousContent) {
  const ScratchDir dir("fault-recipe");
  auto drive = Drive();
  ASSERT_NE(drive, nullptr);
  // One night of the recipe's loop for drive 1001, with the table's file named `table`.
  const auto night = [&](const std::string& table) {
    const Ran parameters = Korax(dir.path(), On(*drive, {"backup", "line1", "1001", "--replace"}));
    EXPECT_EQ(parameters.status, 0) << parameters.err;
    const Ran entries =
        Korax(dir.path(), On(*drive, {"table", "backup", table, "1001", "--replace"}));
    EXPECT_EQ(entries.status, 0) << entries.err;
  };
  // The drive's parameter #07 and table entry 05 changed during the day.
  const auto day = [&](const std::string& value) {
    std::ofstream(dir.path() / "change.txt")
        << "#07=" << value << "\n#DTPT=05\n*DTPT=" << value << "\n";
    const Ran sent = Korax(dir.path(), On(*drive, {"send", "change.txt"}));
    EXPECT_EQ(sent.status, 0) << sent.err;
  };
  for (const std::string& table : {std::string("line1-table"), std::string("line1")}) {
    for (const char* name :
         {"line1.prm", "line1.bak", "line1.dtl", "line1-table.dtl", "line1-table.bak"}) {
      fs::remove(dir.path() / name);
    }
    day("2001");
    night(table);
    const std::string parameters_before = ReadWholeFile(dir.path() / "line1.prm");
    const std::string table_before = ReadWholeFile(dir.path() / (table + ".dtl"));
    day("2002");
    night(table);
    EXPECT_NE(ReadWholeFile(dir.path() / "line1.prm").find("#07=2002\r\n"), std::string::npos);
    if (table == "line1-table") {
      EXPECT_EQ(ReadWholeFile(dir.path() / "line1.bak"), parameters_before);
      EXPECT_EQ(ReadWholeFile(dir.path() / "line1-table.bak"), table_before);
    } else {
      // The names the recipe no longer uses: one backup, the table's.
      EXPECT_EQ(ReadWholeFile(dir.path() / "line1.bak"), table_before);
    }
  }
}

}  // namespace
}  // namespace korax::e2e
