// korax restore and diff (and their table forms) over the simulated drive: what goes on the
// line, what is printed for the values that differ, and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_rig.hpp"

namespace korax::testing {
namespace {

// Runs diff and restore through CliRig on records written to the scratch directory, checking the
// exit status, the caught streams and the bytes on the line. Most records start as the default
// text and have one value changed, in the file or in the simulated drive, so the expected
// difference is known. Status 0 means no difference, 1 differences, 4 a time-out, 5 a file that
// cannot be read or is malformed, and 6 a record the file does not hold.
TEST(Diff, TheDriveAgainstARecord) {
  CliRig t;
  t.Write("set.prm", DefaultParameterRecord("7"));
  EXPECT_EQ(t.Run({"diff", "set", "7"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out, "") << "the same: nothing to say, as diff(1)";

  t.rig.drive.values().parameters[7] = "2999";
  // An emptied live value is still a difference: its column is left blank beside the saved 0.
  t.rig.drive.values().parameters[40] = "";
  EXPECT_EQ(t.Run({"diff", "set", "7"}), 1) << t.io.err;
  EXPECT_EQ(t.io.out,
            "number  name        live  saved\n"
            "#07     Max. speed  2999  3000\n"
            "#40                       0\n");
}

TEST(Diff, TheDataTable) {
  CliRig t;
  t.Write("set.dtl", DefaultTableRecord("7"));
  // Entry 47 is the last of the 48, so this also shows that the comparison reaches the end of the
  // table.
  t.rig.drive.values().table[47] = "-1";
  EXPECT_EQ(t.Run({"table", "diff", "set", "7"}), 1) << t.io.err;
  EXPECT_EQ(t.io.out,
            "number    live  saved\n"
            "#DTPT=47  -1    235000\n");
}

TEST(Diff, TwoRecordsWithoutADrive) {
  CliRig t;
  std::string other = DefaultParameterRecord("8");
  // The records carry different serials, 7 and 8, yet just the changed value is reported: the
  // serial is not compared.
  other.replace(other.find("#02=8"), 5, "#02=9");
  t.Write("a.prm", DefaultParameterRecord("7"));
  t.Write("b.prm", other);
  EXPECT_EQ(t.Run({"diff", "a", "7", "b", "8"}), 1) << t.io.err;
  EXPECT_EQ(t.io.out,
            "number  name      first  second\n"
            "#02     pole no.  8      9\n");
  // "a" and "a.prm" lead to the same file, since the extension is added when it is left out.
  EXPECT_EQ(t.Run({"diff", "a", "7", "a.prm", "7"}), 0);
  EXPECT_EQ(t.Sent(), "") << "no drive asked";
}

TEST(Diff, AMissingFileOrRecordIsToldBeforeTheDriveIsAsked) {
  CliRig t;
  t.Write("set.prm", DefaultParameterRecord("7"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"diff", "nothing", "7"}, 5, "korax: cannot read DIR/nothing.prm: no such file\n"},
      {{"diff", "set", "8"}, 6, "korax: no record S8 in DIR/set.prm\n"},
      {{"restore", "set", "8"}, 6, "korax: no record S8 in DIR/set.prm\n"},
      {{"table", "restore", "set", "7"}, 5, "korax: cannot read DIR/set.dtl: no such file\n"},
      {{"diff", "set", "7", "set", "9"}, 6, "korax: no record S9 in DIR/set.prm\n"},
  };
  for (const Case& c : cases) {
    // The error stream collects over runs, and one rig serves the whole list, so the last message
    // must go before the next is compared.
    t.io.err.clear();
    EXPECT_EQ(t.Run(c.args), c.status) << c.args[1];
    std::string err = t.io.err;
    const std::string dir = t.dir.path().string();
    if (err.find(dir) != std::string::npos) err.replace(err.find(dir), dir.size(), "DIR");
    EXPECT_EQ(err, c.err);
  }
  // Covers all five cases at once, as the port was not reset between them.
  EXPECT_EQ(t.Sent(), "");
}

TEST(Diff, GoldenJson) {
  CliRig t;
  t.Write("set.prm", DefaultParameterRecord("7"));
  t.rig.drive.values().parameters[7] = "2999";
  EXPECT_EQ(t.Run({"diff", "set", "7", "--json"}), 1) << t.io.err;
  ExpectGolden("diff.json", t.OutWithDir());
}

// The record with #07 changed, for a drive that has the built-in values.
std::string ChangedRecord(const std::string& serial) {
  std::string record = DefaultParameterRecord(serial);
  return record.replace(record.find("#07=3000"), 8, "#07=2999");
}

// The line of a whole read of the 64 parameters: a lone CR, then each question.
std::string ReadLine() {
  std::string line = "\r";
  for (int n = 0; n < 64; ++n) line += "#" + Two(n) + "\r";
  return line;
}

// The drive's set read whole and saved as the undo record beside the record file, then the
// 64 writes back to back, then the read-back; what changed, and where the undo record is.
TEST(Restore, SavesTheDrivesSetAsAnUndoRecordThenSendsAndTellsWhatChanged) {
  CliRig t;
  t.Write("set.prm", ChangedRecord("7"));
  EXPECT_EQ(t.Run({"restore", "set", "7"}), 0) << t.io.err;
  const std::string undo = "undo-20261220-010000";
  EXPECT_EQ(t.OutWithDir(),
            "number  name        before  after\n"
            "#07     Max. speed  3000    2999\n"
            "undo: S7 in DIR/set-" +
                undo + ".prm\n");
  EXPECT_EQ(t.io.err, "");
  EXPECT_EQ(t.rig.drive.values().parameters[7], "2999");
  // The undo record is the drive's set as a backup saves it: restored, it puts #07 back.
  EXPECT_EQ(t.Read("set-" + undo + ".prm"), DefaultParameterRecord("7"));
  std::string writes;
  for (int n = 0; n < 64; ++n)
    writes += "#" + Two(n) + "=" +
              (n == 7 ? "2999" : t.rig.drive.values().parameters[static_cast<std::size_t>(n)]) +
              "\r";
  EXPECT_EQ(t.Sent(), ReadLine() + writes + ReadLine());

  // Undone as any record is restored; that restore keeps an undo record of its own.
  t.io.out.clear();
  EXPECT_EQ(t.Run({"restore", "set-" + undo, "7"}), 0) << t.io.err;
  EXPECT_EQ(t.rig.drive.values().parameters[7], "3000");
  EXPECT_NE(t.OutWithDir().find("#07     Max. speed  2999    3000\n"), std::string::npos)
      << t.io.out;
}

// A second restore within the same second leaves the first one's undo record as it was and
// saves its own beside it; one of another serial number shares the file.
TEST(Restore, ASecondRestoreKeepsTheFirstUndoRecord) {
  CliRig t;
  t.io.wall_at = kWallStartNs + Ms(400);  // every restore within the same second
  t.Write("set.prm", ChangedRecord("7") + ChangedRecord("8"));
  EXPECT_EQ(t.Run({"restore", "set", "7"}), 0) << t.io.err;
  t.io.out.clear();
  EXPECT_EQ(t.Run({"restore", "set", "7"}), 0) << t.io.err;
  EXPECT_EQ(t.OutWithDir(), "undo: S7 in DIR/set-undo-20261220-010000-2.prm\n")
      << "nothing changed the second time";
  t.io.out.clear();
  EXPECT_EQ(t.Run({"restore", "set", "8"}), 0) << t.io.err;
  EXPECT_EQ(t.OutWithDir(), "undo: S8 in DIR/set-undo-20261220-010000.prm\n");
  // The first undo record still holds the set before the first restore.
  std::string second = DefaultParameterRecord("8");
  second.replace(second.find("#07=3000"), 8, "#07=2999");
  EXPECT_EQ(t.Read("set-undo-20261220-010000.prm"), DefaultParameterRecord("7") + second);
  EXPECT_EQ(t.Read("set-undo-20261220-010000-2.prm"), second.replace(0, 2, "S7"));
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "set.bak")) << "no backup is made";
}

// --dry-run reads the drive and tells what a restore would change, and sends and saves
// nothing; it answers as diff does.
TEST(Restore, ADryRunTellsWhatWouldChangeAndSendsNothing) {
  CliRig t;
  t.Write("set.prm", ChangedRecord("7"));
  EXPECT_EQ(t.Run({"restore", "set", "7", "--dry-run"}), 1) << t.io.err;
  EXPECT_EQ(t.io.out,
            "number  name        before  after\n"
            "#07     Max. speed  3000    2999\n");
  EXPECT_EQ(t.Sent(), ReadLine());
  EXPECT_EQ(t.rig.drive.values().parameters[7], "3000");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no undo record";
  t.io.out.clear();
  t.Write("same.prm", DefaultParameterRecord("7"));
  EXPECT_EQ(t.Run({"restore", "same", "7", "--dry-run"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out, "");
  t.Write("t.dtl", DefaultTableRecord("7"));
  EXPECT_EQ(t.Run({"table", "restore", "t", "7", "--dry-run", "--json"}), 0) << t.io.err;
  EXPECT_NE(t.io.out.find("\"dry_run\": true,\n  \"undo\": null,\n  \"sent\": 0,\n  "
                          "\"changes\": []\n}"),
            std::string::npos)
      << t.io.out;
}

TEST(Restore, GoldenJson) {
  CliRig t;
  t.Write("set.prm", ChangedRecord("7"));
  EXPECT_EQ(t.Run({"restore", "set", "7", "--json"}), 0) << t.io.err;
  ExpectGolden("restore.json", t.OutWithDir());
}

// Nothing is sent unless the undo record is saved: a directory that cannot be written is told
// before the drive is asked; a save that fails after the read sends nothing either.
TEST(Restore, NothingIsSentUnlessTheUndoRecordIsSaved) {
  CliRig t;
  t.Write("set.prm", ChangedRecord("7"));
  t.rig.files.fail_when = [](FileStep step, const std::string&) {
    return step == FileStep::kCreateNew || step == FileStep::kCreateTemporary;
  };
  EXPECT_EQ(t.Run({"restore", "set", "7"}), 5);
  std::string err = t.io.err;
  const std::string dir = t.dir.path().string();
  if (err.find(dir) != std::string::npos) err.replace(err.find(dir), dir.size(), "DIR");
  EXPECT_EQ(err.rfind("korax: cannot save the undo record: cannot write DIR/set-undo-", 0), 0U)
      << err;
  EXPECT_EQ(err.substr(err.size() - 15), "; nothing sent\n") << err;
  EXPECT_EQ(t.Sent(), ReadLine()) << "the drive was read, and nothing set";
  EXPECT_EQ(t.rig.drive.values().parameters[7], "3000");
  EXPECT_EQ(t.io.out, "");

  CliRig unwritable;
  std::filesystem::create_directory(unwritable.dir.path() / "sub");
  unwritable.Write("sub/set.prm", ChangedRecord("7"));
  unwritable.rig.files.fail_when = [](FileStep step, const std::string& path) {
    return step == FileStep::kMayWrite && path.find("sub") != std::string::npos;
  };
  EXPECT_EQ(unwritable.Run({"restore", "sub/set", "7"}), 5);
  EXPECT_NE(unwritable.io.err.find("/sub/set-undo-20261220-010000.prm: "), std::string::npos)
      << unwritable.io.err;
  EXPECT_EQ(unwritable.Sent(), "") << "told before the drive is asked";
}

TEST(Restore, ValuesThatReadBackDifferentAreTheAnswer) {
  // A drive that keeps its own values whatever it is sent.
  ScriptedPeer peer;
  peer.AnswerOthers("0\r");
  CliRig t(&peer);
  std::string record = DefaultParameterRecord("7");
  t.Write("set.prm", record);
  EXPECT_EQ(t.Run({"restore", "set", "7"}), 1) << t.io.err;
  // Nothing changed on the drive; what it read back other than sent is the answer.
  EXPECT_EQ(t.io.out.rfind("read back other than sent:\n"
                           "number  name               sent     read\n"
                           "#00     resolution         2500     0\n",
                           0),
            0U)
      << t.io.out;
  EXPECT_NE(t.OutWithDir().find("\nundo: S7 in DIR/set-undo-20261220-010000.prm\n"),
            std::string::npos);
  EXPECT_EQ(t.io.out.find("#01"), std::string::npos) << "the same value is no difference";
}

TEST(Restore, TheTable) {
  CliRig t;
  std::string record = DefaultTableRecord("x");
  record.replace(record.find("*DTPT=5000"), 10, "*DTPT=-7");
  t.Write("t.dtl", record);
  EXPECT_EQ(t.Run({"table", "restore", "t", "x", "--json"}), 0) << t.io.err;
  EXPECT_EQ(t.rig.drive.values().table[1], "-7");
  EXPECT_NE(t.io.out.find("\"differences\": []"), std::string::npos) << t.io.out;
  EXPECT_EQ(t.Read("t-undo-20261220-010000.dtl"), DefaultTableRecord("x"));
}

// A record that is not as a save writes it never goes to the drive: a value would land on the
// wrong parameter, or a missing one would be sent empty.
TEST(Restore, ARecordThatIsNotWholeIsNotSent) {
  struct Case {
    const char* label;
    std::function<std::string(std::string)> change;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"short", [](std::string r) { return r.substr(0, r.find("#40=")); },
       "it holds 40 of the 64 parameters"},
      {"a number twice", [](std::string r) { return r.replace(r.find("#05="), 3, "#06"); },
       "it holds parameter #06 twice, on lines 7 and 8"},
      {"a value too long",
       [](std::string r) { return r.replace(r.find("#05=0"), 5, "#05=123456789012"); },
       "the value of parameter #05 is longer than the 11 characters a value holds"},
      {"a stray line", [](std::string r) { return r + "#64=1\r\n"; },
       "its line 66 is not as a save writes it: '#64=1'"},
  };
  for (const Case& c : cases) {
    CliRig t;
    t.Write("set.prm", c.change(DefaultParameterRecord("7")));
    EXPECT_EQ(t.Run({"restore", "set", "7"}), 5) << c.label;
    EXPECT_NE(t.io.err.find(c.err), std::string::npos) << c.label << ": " << t.io.err;
    EXPECT_EQ(t.Sent(), "") << c.label;
  }
  // An empty line behind the record does no harm.
  CliRig t;
  t.Write("set.prm", DefaultParameterRecord("7") + "\r\n");
  EXPECT_EQ(t.Run({"restore", "set", "7"}), 0) << t.io.err;
}

// diff compares by number: a record is compared only when it holds each number once and in
// order, as a save writes it, with the drive or with another record; else exit 5 and one line
// that names the number, and no drive is asked.
TEST(Diff, OnlyAWholeRecordIsComparedAndByNumber) {
  auto swapped = [](std::string r) {
    const std::size_t five = r.find("#05=0\r\n");
    return r.replace(five, 14, "#06=0\r\n#05=0\r\n");
  };
  struct Case {
    const char* label;
    std::function<std::string(std::string)> change;
    std::string err;  // behind "cannot compare S7 in FILE: "
  };
  const std::vector<Case> cases = {
      {"#05 and #06 swapped", swapped,
       "its lines are out of order: parameter #05 stands on line 8, behind #06"},
      {"#09 twice", [](std::string r) { return r.replace(r.find("#10="), 3, "#09"); },
       "it holds parameter #09 (input mode) twice, on lines 11 and 12"},
      {"#40 missing",
       [](std::string r) {
         const std::size_t at = r.find("#40=");
         return r.erase(at, r.find('\n', at) + 1 - at);
       },
       "it has no line for parameter #40; it holds 63 of the 64 parameters"},
      {"cut short", [](std::string r) { return r.substr(0, r.find("#62=")); },
       "it has no line for parameter #62; it holds 62 of the 64 parameters"},
      {"a line of another shape", [](std::string r) { return r.replace(r.find("#07="), 1, "x"); },
       "its line 9 is not as a save writes it: 'x07=3000'"},
  };
  for (const Case& c : cases) {
    for (const bool drive : {true, false}) {
      CliRig t;
      t.Write("set.prm", c.change(DefaultParameterRecord("7")) + DefaultParameterRecord("8"));
      std::vector<std::string> args = {"diff", "set", "7"};
      if (!drive) args = {"diff", "set", "8", "set", "7"};
      EXPECT_EQ(t.Run(args), 5) << c.label;
      EXPECT_EQ(t.io.err, "korax: cannot compare S7 in " + t.dir.path().string() +
                              "/set.prm: " + c.err + "\n")
          << c.label;
      EXPECT_EQ(t.io.out, "") << c.label;
      EXPECT_EQ(t.Sent(), "") << c.label;
    }
  }
  // The data table alike: a value line with no entry line before it.
  CliRig t;
  std::string table = DefaultTableRecord("7");
  const std::size_t at = table.find("#DTPT=03\r\n");
  table.erase(at, 10);
  t.Write("t.dtl", table);
  EXPECT_EQ(t.Run({"table", "diff", "t", "7"}), 5);
  EXPECT_EQ(t.io.err, "korax: cannot compare S7 in " + t.dir.path().string() +
                          "/t.dtl: its line 8 is not as a save writes it: '*DTPT=15000'\n");
  // A whole record with the drive's values is the same, one with another value differs there.
  CliRig same;
  std::string record = DefaultParameterRecord("7");
  same.Write("set.prm", record.replace(record.find("#07=3000"), 8, "#07=3001"));
  EXPECT_EQ(same.Run({"diff", "set", "7"}), 1) << same.io.err;
  EXPECT_EQ(same.io.out,
            "number  name        live  saved\n"
            "#07     Max. speed  3000  3001\n");
}

// A silent drive is found out before anything is sent to it.
TEST(Restore, ASilentDriveIsATimeOutBeforeAnythingIsSent) {
  CliRig t;
  t.Write("set.prm", DefaultParameterRecord("7"));
  t.rig.drive.set_fault(sim::Fault::kSilent);
  EXPECT_EQ(t.Run({"restore", "set", "7", "--timeout", "1"}), 4);
  EXPECT_EQ(t.io.err, "korax: the drive did not answer parameter #00 (resolution) within 1 s\n");
  EXPECT_EQ(t.Sent(), "\r#00\r");
}

}  // namespace
}  // namespace korax::testing
