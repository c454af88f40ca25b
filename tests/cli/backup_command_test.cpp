// korax backup and table backup over the simulated drive: the record file's bytes, what is
// printed, and what a failure leaves behind (nothing: the file as it was).
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/cli_rig.hpp"

namespace korax::testing {
namespace {

TEST(Backup, SavesTheDrivesSetAsARecordOfAParameterFile) {
  CliRig t;
  t.Write("line3.prm", "S1\r\n#00=1\r\n");
  EXPECT_EQ(t.Run({"backup", "line3", "12345"}), 0) << t.io.err;
  EXPECT_EQ(t.Read("line3.prm"), "S1\r\n#00=1\r\n" + DefaultParameterRecord("12345"));
  EXPECT_EQ(t.OutWithDir(), "S12345 saved to DIR/line3.prm (appended, 64 parameters)\n");
  EXPECT_EQ(t.io.err, "");
  // A lone CR first, which ends a half line another program may have left in the drive; then
  // the drive was asked as F7 asks it: #00 to #63, nothing else.
  std::string asked = "\r";
  for (int n = 0; n < 64; ++n) asked += "#" + Two(n) + "\r";
  EXPECT_EQ(t.Sent(), asked);
}

// The file does not exist beforehand, yet the message still says "appended". The name is given
// with its extension and keeps its capitals, and the port must end up at the rate that was asked
// for.
TEST(Backup, TheTableIntoADataTableFile) {
  CliRig t;
  t.rig.drive.set_bps(9600);  // the drive must be at the rate already
  EXPECT_EQ(t.Run({"table", "backup", "LINE3.DTL", "ab12", "--bps", "9600"}), 0) << t.io.err;
  EXPECT_EQ(t.Read("LINE3.DTL"), DefaultTableRecord("ab12"));
  EXPECT_EQ(t.OutWithDir(), "Sab12 saved to DIR/LINE3.DTL (appended, 48 entries)\n");
  EXPECT_EQ(t.rig.port.bps(), 9600);
}

// The stored header is SAB12 and the serial number asked for is ab12, so the match has to ignore
// case. The first run must leave the file alone; the second replaces that record between its
// neighbours' bytes.
TEST(Backup, AnExistingRecordIsReplacedOnlyWithReplace) {
  CliRig t;
  const std::string old = "SAB12\r\n#00=1\r\nS7\r\n#00=7\r\n";
  t.Write("set.prm", old);
  EXPECT_EQ(t.Run({"backup", "set.prm", "ab12"}), 1);
  EXPECT_EQ(t.Read("set.prm"), old);
  EXPECT_EQ(t.Sent(), "") << "refused before the drive was read";
  EXPECT_NE(t.io.err.find("holds a record Sab12 already; --replace replaces it"), std::string::npos)
      << t.io.err;

  EXPECT_EQ(t.Run({"--replace", "backup", "set.prm", "ab12"}), 0) << t.io.err;
  // The header keeps the case it was saved with; the other record stays; the old file is the
  // backup.
  const std::string body = DefaultParameterRecord("x").substr(4);
  // The body comes from a record made for serial number x. Its header "Sx" with CR and LF is four
  // characters, which substr(4) cuts off, so the body fits behind the old header.
  EXPECT_EQ(t.Read("set.prm"), "SAB12\r\n" + body + "S7\r\n#00=7\r\n");
  EXPECT_EQ(t.Read("set.bak"), old);
  EXPECT_NE(t.OutWithDir().find("(replaced, 64 parameters; the file before it is DIR/set.bak)"),
            std::string::npos)
      << t.io.out;
}

// A replace touches only a record whose whole header line is the serial number: where the
// lookup matched a longer one that begins with it, the record is appended beside it, the
// longer one and every other record stay byte for byte, and the output says so.
TEST(Backup, AReplaceBesideALongerSerialNumberAppendsAndSaysSo) {
  CliRig t;
  const std::string old = "SABCDEFGHIJKLMNOPQR\r\n#00=1\r\nS7\r\n#00=7\r\n";
  t.Write("set.prm", old);
  EXPECT_EQ(t.Run({"backup", "set.prm", "ABCDEFGHIJKLMNOPQ"}), 1) << "the lookup finds it";
  EXPECT_EQ(t.Run({"--replace", "backup", "set.prm", "ABCDEFGHIJKLMNOPQ"}), 0) << t.io.err;
  EXPECT_EQ(t.Read("set.prm"), old + DefaultParameterRecord("ABCDEFGHIJKLMNOPQ"));
  EXPECT_EQ(t.Read("set.bak"), old);
  EXPECT_EQ(t.OutWithDir(),
            "SABCDEFGHIJKLMNOPQ saved to DIR/set.prm (appended, 64 parameters; not replaced: "
            "no record's serial number is this one whole; a longer one that begins with it was "
            "found and is left as it was; the file before it is DIR/set.bak)\n");
}

// The drive did not give the whole set: nothing is written, and the line says which value
// was missing.
TEST(Backup, AReadThatFailsWritesNothing) {
  struct Case {
    const char* label;
    std::function<void(CliRig&)> drive;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"silent",
       [](CliRig& t) { t.rig.drive.set_fault(sim::Fault::kSilent); },
       {},
       "korax: the drive did not answer parameter #00 (resolution) within 3 s\n"},
      {"answers without CR",
       [](CliRig& t) { t.rig.drive.set_fault(sim::Fault::kNoCr); },
       {"--timeout", "0.5"},
       "korax: the drive did not answer parameter #00 (resolution) within 0.5 s\n"},
      {"too slow for the limit",
       [](CliRig& t) { t.rig.drive.set_fault(sim::Fault::kSlow); },
       {"--timeout=0.2"},
       "korax: the drive did not answer parameter #00 (resolution) within 0.2 s\n"},
      {"noise",
       [](CliRig& t) { t.rig.drive.set_fault(sim::Fault::kNoise); },
       {},
       "korax: out of step with the drive: bytes came after the answer to parameter #63, the "
       "last one asked (another drive answering (use --axis), an echo, a line the drive sent "
       "unasked, a stream left on, or noise?); nothing saved\n"},
      {"an answer too long",
       [](CliRig& t) { t.rig.drive.values().parameters[23] = "12345678901"; },
       {},
       ""},
  };
  for (const Case& c : cases) {
    CliRig t;
    const std::string before = "S1\r\n#00=1\r\n";
    t.Write("set.prm", before);
    c.drive(t);
    std::vector<std::string> args = {"backup", "set", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const int status = t.Run(args);
    if (c.err.empty()) {  // 11 characters fit a value: this one is saved
      EXPECT_EQ(status, 0) << c.label << t.io.err;
      continue;
    }
    EXPECT_EQ(status, 4) << c.label;
    EXPECT_NE(t.io.err.find(c.err), std::string::npos) << c.label << ": " << t.io.err;
    EXPECT_EQ(t.Read("set.prm"), before) << c.label;
    EXPECT_EQ(t.io.out, "") << c.label;
  }
}

// The numbers 0 to 22 get answers, so #23 is the first to run into the time limit. The 23 values
// already read must not leave a partial file behind.
TEST(Backup, TheDriveStopsAnsweringPartWay) {
  // Only #00 to #22 are answered; the line names the first that was not.
  ScriptedPeer peer;
  for (int n = 0; n < 23; ++n) peer.Answer("#" + Two(n), std::to_string(n) + "\r");
  CliRig t(&peer);
  EXPECT_EQ(t.Run({"backup", "set", "2"}), 4);
  EXPECT_EQ(t.io.err, "korax: the drive did not answer parameter #23 (Jog speed) within 3 s\n");
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "set.prm"));
}

// The answer to #05 has 12 characters, one more than a value holds, and all other questions get a
// valid "1". The run must fail rather than store the first 11.
TEST(Backup, AnAnswerLongerThanAValueIsNotSavedCut) {
  ScriptedPeer peer;
  peer.AnswerOthers("1\r");
  peer.Answer("#05", "123456789012\r");
  CliRig t(&peer);
  EXPECT_EQ(t.Run({"backup", "set", "2"}), 4);
  EXPECT_EQ(t.io.err,
            "korax: the drive's answer for parameter #05 is longer than the 11 characters a "
            "value holds\n");
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "set.prm"));
}

// A directory takes the place of the file in the first case, and the second names a path whose
// directories do not exist. Both end with status 5.
TEST(Backup, AFileThatCannotBeWrittenIsToldBeforeTheDriveIsRead) {
  CliRig t;
  std::filesystem::create_directory(t.dir.path() / "set.prm");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"backup", "set", "1"}, "cannot write DIR/set.prm: is a directory\n"},
      {{"backup", "no/such/dir/x.prm", "1"},
       "cannot write DIR/no/such/dir/x.prm: no such directory\n"},
  };
  for (const Case& c : cases) {
    // Both cases share one rig, so the first message is cleared before the second is compared.
    t.io.err.clear();
    EXPECT_EQ(t.Run(c.args), 5);
    std::string err = t.io.err;
    const std::string dir = t.dir.path().string();
    // The test's directory differs from run to run and is replaced by DIR. If the message did not
    // contain it, find would return npos and replace would throw, which fails the test too.
    err.replace(err.find(dir), dir.size(), "DIR");
    EXPECT_EQ(err, "korax: " + c.err);
  }
  // Checked after both runs: neither may have sent the drive a single byte.
  EXPECT_EQ(t.Sent(), "");
}

// Each failure in its own words: the errno of the step that failed, not a guess from the file's
// kind afterwards.
TEST(Backup, AFailedSaveIsToldByTheReasonOfTheStepThatFailed) {
  struct Case {
    const char* what;
    FileStep step;
    int error;
    std::string err;  // behind "korax: cannot write DIR/"
  };
  const std::vector<Case> cases = {
      {"no descriptors left for the temporary file", FileStep::kCreateTemporary, EMFILE,
       "set.prm: too many open files; the file is as it was, nothing saved\n"},
      {"a full disk", FileStep::kWrite, ENOSPC,
       "set.prm: no space left on the disk; the file is as it was, nothing saved\n"},
      {"the quota", FileStep::kSync, EDQUOT,
       "set.prm: the disk quota is used up; the file is as it was, nothing saved\n"},
      {"a read-only file system, asked before the drive is read", FileStep::kMayWrite, EROFS,
       "set.prm: read-only file system\n"},
      {"a rename that fails", FileStep::kRename, EXDEV,
       "set.prm: invalid cross-device link; the file is as it was, nothing saved\n"},
  };
  for (const Case& c : cases) {
    CliRig t;
    t.Write("set.prm", "");
    t.rig.files.fail_error = c.error;
    t.rig.files.fail_when = [&c](FileStep step, const std::string&) { return step == c.step; };
    EXPECT_EQ(t.Run({"backup", "set", "1"}), 5) << c.what;
    EXPECT_EQ(t.io.err, "korax: cannot write " + t.dir.path().string() + "/" + c.err) << c.what;
    EXPECT_EQ(t.Read("set.prm"), "") << c.what;
  }
  // Asked of the real file system: a name whose directory is a file.
  CliRig t;
  t.Write("plain.txt", "x");
  EXPECT_EQ(t.Run({"backup", "plain.txt/line1", "1"}), 5);
  EXPECT_EQ(t.io.err, "korax: cannot write " + t.dir.path().string() +
                          "/plain.txt/line1.prm: not a directory\n");
  t.io.err.clear();
  EXPECT_EQ(t.Run({"records", "plain.txt/line1.prm"}), 5);
  EXPECT_EQ(t.io.err, "korax: cannot read " + t.dir.path().string() +
                          "/plain.txt/line1.prm: not a directory\n");
}

// A file that another program keeps locked (a cron job under flock): waited for as long as
// --lock-wait says, then refused with the file as it was; a lock let go within that time is
// waited for and the record saved.
TEST(Backup, AFileLockedByAnotherProgramIsWaitedForThenRefused) {
  CliRig t;
  t.Write("set.prm", "");
  t.rig.files.busy_locks = 1'000'000;
  const std::int64_t start = t.rig.time.now_ns();
  EXPECT_EQ(t.Run({"backup", "set", "1", "--lock-wait", "2"}), 5);
  EXPECT_EQ(t.io.err, "korax: cannot write " + t.dir.path().string() +
                          "/set.prm: locked by another program, which kept it for the 2 s "
                          "--lock-wait allows; the file is as it was, nothing saved\n");
  EXPECT_EQ(t.Read("set.prm"), "");
  const std::int64_t waited = t.rig.time.now_ns() - start;
  EXPECT_GE(waited, 2 * kNsPerSecond);
  EXPECT_LT(waited, 8 * kNsPerSecond) << "the read of the drive (about 4 s) and the wait";

  t.io.err.clear();
  t.rig.files.busy_locks = 20;  // about a second
  EXPECT_EQ(t.Run({"backup", "set", "1"}), 0) << t.io.err;
  EXPECT_EQ(t.Read("set.prm"), DefaultParameterRecord("1"));
}

// The rename is done: the record is saved, whatever the directory's sync says afterwards.
TEST(Backup, ADirectoryThatCannotBeSyncedStillSavesAndWarns) {
  CliRig t;
  t.rig.files.fail_error = EACCES;
  t.rig.files.fail_when = [](FileStep step, const std::string&) {
    return step == FileStep::kSyncDirectory;
  };
  EXPECT_EQ(t.Run({"backup", "set", "1"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out,
            "S1 saved to " + t.dir.path().string() + "/set.prm (appended, 64 parameters)\n");
  EXPECT_EQ(t.io.err, "korax: warning: the directory " + t.dir.path().string() +
                          " could not be synced (permission denied): the record is saved, but "
                          "a crash of the system may still lose it\n");
  EXPECT_EQ(t.Read("set.prm"), DefaultParameterRecord("1"));
}

TEST(Backup, SerialNumbersThatARecordCannotKeepAreUsageErrors) {
  struct Case {
    std::string serial;
    int status;
  };
  // The limit lies between 17 characters, accepted, and 18, refused. An empty serial number is
  // allowed; line ends, an escape sequence and a byte that is not valid UTF-8 are not.
  for (const Case& c :
       {Case{"12345678901234567", 0}, Case{"123456789012345678", 2}, Case{"a\nb", 2},
        Case{"a\rb", 2}, Case{"\x1b[2J", 2}, Case{"", 0}, Case{"\xff", 2}}) {
    CliRig t;
    EXPECT_EQ(t.Run({"backup", "set", c.serial}), c.status) << c.serial << t.io.err;
    if (c.status == 2) {
      EXPECT_NE(t.io.err.find("Try 'korax --help'"), std::string::npos);
      EXPECT_EQ(t.Sent(), "");
    }
  }
}

// The two UTF-8 bytes C3 9C are stored as the single byte 9A and printed as UTF-8 again. That
// makes the header five bytes with its CR and LF, while the start of the output is four. The
// literals are split because a hex escape would otherwise take in the digit 1 after it.
TEST(Backup, ASerialNumberIsKeptInThePcsCharacters) {
  CliRig t;
  EXPECT_EQ(t.Run({"backup", "set",
                   "\xc3\x9c"
                   "1"}),
            0)
      << t.io.err;  // Ü1
  EXPECT_EQ(t.Read("set.prm").substr(0, 5),
            "S\x9a"
            "1\r\n");
  EXPECT_EQ(t.io.out.substr(0, 4),
            "S\xc3\x9c"
            "1");
}

TEST(Backup, ADriveLetterIsADosName) {
  CliRig t;
  t.rig.k.disk.drive_directories[0] = "";  // made again by the run: the environment's A: is empty
  t.Write("VELDAR.PRM", "");
  EXPECT_EQ(t.Run({"backup", "a:veldar.prm", "1"}), 0) << t.io.err;
  EXPECT_EQ(t.Read("VELDAR.PRM"), DefaultParameterRecord("1"));
}

// The directory is replaced in the output before the comparison, so the stored JSON does not
// depend on where the test ran.
TEST(Backup, GoldenJson) {
  CliRig t;
  EXPECT_EQ(t.Run({"backup", "line3", "12345", "--json"}), 0) << t.io.err;
  ExpectGolden("backup.json", t.OutWithDir());
}

}  // namespace
}  // namespace korax::testing
