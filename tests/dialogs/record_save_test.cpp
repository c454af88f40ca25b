// The save dialog over a real directory: the bytes of appended and replaced records, the
// backup, and saves that fail without losing what was on disk.
#include <gtest/gtest.h>

#include "dialogs/save_dialog.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::Rig;
using testing::RowTrimmed;
using testing::TempDrive;

constexpr RecordKind kKind{"Input filename (.PRM) (default is 'a:veldar.prm'):", "A:VELDAR.PRM"};
const std::string kNewBody = Dos("#00=new\n#01=\n");

struct SaveRig {
  SaveRig() : drive(rig.k) {
    rig.k.screen.SetAttribute(0x1F);
    rig.k.SavedCursor = WindowPlace{27, 5};
  }
  int Save() {
    return rig.Run([this](Korax& k) { SaveRecord(k, kKind, body.table); });
  }
  Rig rig;
  TempDrive drive;
  testing::SmallTable body{"new", ""};
};

TEST(SaveRecord, AppendsToANewDefaultFileAndReportsItsPath) {
  SaveRig s;
  s.rig.keys.Enter().Type("12").Enter();
  EXPECT_EQ(s.Save(), testing::kReturned);
  EXPECT_EQ(s.drive.Read("VELDAR.PRM"), Dos("S12\n") + kNewBody);
  EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24),
            "Last file saved to " + (s.drive.path() / "VELDAR.PRM").string());
  EXPECT_EQ(s.rig.k.screen.At(1, 24).attr, 0x1F);
  EXPECT_EQ(s.rig.k.screen.HardwareCursor(), (Place{27, 5}));
  EXPECT_EQ(s.drive.Names(), std::set<std::string>{"VELDAR.PRM"});
}

// A name typed with the PC's letters is saved under its UTF-8 name, or into the file it names
// whatever the case; the report shows the path in PC letters.
TEST(SaveRecord, PcLettersInTheNameAreUtf8OnDisk) {
  const struct {
    const char* typed;
    std::string existing;  // on disk before, with one record
    std::string saved_to;  // the only file after
    std::string shown;     // its name as row 24 shows it
  } cases[] = {
      {"a:\x81n\x8b", "", "\xc3\xbcn\xc3\xaf.prm", "\x81n\x8b.prm"},
      {"a:m\x81ller.prm", "M\xc3\xbcller.PRM", "M\xc3\xbcller.PRM", "M\x81ller.PRM"},
  };
  for (const auto& c : cases) {
    SaveRig s;
    if (!c.existing.empty()) s.drive.Write(c.existing, Dos("S1\n#00=1\n"));
    s.rig.keys.Type(c.typed).Enter().Type("12").Enter();
    EXPECT_EQ(s.Save(), testing::kReturned) << c.typed;
    EXPECT_EQ(s.drive.Names(), std::set<std::string>{c.saved_to}) << c.typed;
    const std::string before = c.existing.empty() ? "" : Dos("S1\n#00=1\n");
    EXPECT_EQ(s.drive.Read(c.saved_to), before + Dos("S12\n") + kNewBody) << c.typed;
    EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24),
              "Last file saved to " + s.drive.path().string() + "/" + c.shown)
        << c.typed;
  }
}

TEST(SaveRecord, AppendLeavesEarlierContentAndMendsItsEnd) {
  // The new record goes behind the text that readers see: in front of a Ctrl-Z, which stays
  // with everything behind it.
  const struct {
    const char* what;
    std::string before;
    std::string kept;
    std::string behind;
  } cases[] = {
      {"whole file", Dos("S1\n#00=1\n#01=2\n"), Dos("S1\n#00=1\n#01=2\n"), ""},
      {"no last line end", Dos("S1\n#00=1\n#01=2"), Dos("S1\n#00=1\n#01=2\n"), ""},
      {"Ctrl-Z end mark", Dos("S1\n#00=1\n") + "\x1a", Dos("S1\n#00=1\n"), "\x1a"},
      {"Ctrl-Z in the middle", Dos("S1\n#00=1") + "\x1a" + Dos("SAb9\n#00=x\n"), Dos("S1\n#00=1\n"),
       "\x1a" + Dos("SAb9\n#00=x\n")},
      {"line feeds alone", "S1\n#00=1\n", "S1\n#00=1\n", ""},
      {"a stray CR last", "S1\n#00=1\n\r", "S1\n#00=1\n\r", ""},
  };
  for (const auto& c : cases) {
    SaveRig s;
    s.drive.Write("set1.prm", c.before);
    s.rig.keys.Type("a:set1").Enter().Type("Ab9").Enter();
    s.Save();
    EXPECT_EQ(s.drive.Read("set1.prm"), c.kept + Dos("SAb9\n") + kNewBody + c.behind) << c.what;
  }
}

// A serial number is typed up to the 17 characters a lookup finds again: an 18th sounds the
// bell and is not taken, so the save appends a record it can find and says where.
TEST(SaveRecord, TypingASerialNumberStopsAt17Characters) {
  SaveRig s;
  s.rig.keys.Enter().Type("ABCDEFGHIJKLMNOPQR").Enter();
  EXPECT_EQ(s.Save(), testing::kReturned);
  EXPECT_EQ(s.rig.k.screen.bell_count(), 1u);
  EXPECT_EQ(s.drive.Read("VELDAR.PRM"), Dos("SABCDEFGHIJKLMNOPQ\n") + kNewBody);
  EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24),
            "Last file saved to " + (s.drive.path() / "VELDAR.PRM").string());
}

const std::string kThreeRecords =
    Dos("SAB12\n#00=1\n#01=2\nS7\n#00=3\n#01=4\nSab12\n#00=5\n#01=6\n");

TEST(SaveRecord, ReplaceRewritesTheFirstMatchKeepsItsHeaderAndLeavesTheBackup) {
  SaveRig s;
  s.drive.Write("VELDAR.PRM", kThreeRecords);
  s.drive.Write("VELDAR.bak", "an older backup\r\n");
  s.rig.keys.Enter().Type("ab12").Enter().Type("y");
  s.Save();
  EXPECT_EQ(s.drive.Read("VELDAR.PRM"),
            Dos("SAB12\n") + kNewBody + Dos("S7\n#00=3\n#01=4\nSab12\n#00=5\n#01=6\n"));
  EXPECT_EQ(s.drive.Read("VELDAR.bak"), kThreeRecords);
  EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24),
            "Last file saved to " + (s.drive.path() / "VELDAR.PRM").string());
  EXPECT_EQ(s.rig.k.screen.HardwareCursor(), (Place{27, 5}));
  EXPECT_EQ(s.drive.Names(), (std::set<std::string>{"VELDAR.PRM", "VELDAR.bak"}));
}

// A rewritten file and its backup keep the file's permissions: a private file stays private.
TEST(SaveRecord, AppendAndReplaceKeepTheFilesPermissions) {
  namespace fs = std::filesystem;
  constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
  constexpr fs::perms kGroupReads = kPrivate | fs::perms::group_read;
  for (const bool replace : {false, true}) {
    SaveRig s;
    s.drive.Write("VELDAR.PRM", kThreeRecords);
    const fs::perms mode = replace ? kPrivate : kGroupReads;
    fs::permissions(s.drive.path() / "VELDAR.PRM", mode);
    s.rig.keys.Enter().Type(replace ? "ab12" : "99").Enter();
    if (replace) s.rig.keys.Type("y");
    s.Save();
    ASSERT_NE(s.drive.Read("VELDAR.PRM"), kThreeRecords) << replace;
    EXPECT_EQ(fs::status(s.drive.path() / "VELDAR.PRM").permissions(), mode) << replace;
    if (replace) {
      EXPECT_EQ(fs::status(s.drive.path() / "VELDAR.bak").permissions(), mode);
    }
  }
}

TEST(SaveRecord, ReplaceCopiesOtherRecordsUnderTheReadingRules) {
  SaveRig s;
  // Stray CRs go, bare line feeds come back as CR LF, the reading ends at a Ctrl-Z, behind
  // which the bytes stay as they are, and a last header line without its line end stays so.
  s.drive.Write("VELDAR.PRM", "S7\n#00=\r3\nS1\r\n#00=1\nS12\x1a junk\r\n");
  s.rig.keys.Enter().Type("1").Enter().Type("Y");
  s.Save();
  EXPECT_EQ(s.drive.Read("VELDAR.PRM"), Dos("S7\n#00=3\nS1\n") + kNewBody + "S12\x1a junk\r\n");
}

// A replace touches only a record whose whole header line is the serial number. The lookup
// also matches a longer header that begins with it (it reads 18 characters behind the S) and a
// last line without its line end less its last character: the question comes, and after Y the
// new record goes in beside them, said in front of the report; no other record changes. The
// file's bytes before and after, and the backup.
TEST(SaveRecord, AReplaceRewritesOnlyAHeaderLineThatIsTheSerialNumberWhole) {
  const std::string n17 = "ABCDEFGHIJKLMNOPQ";
  const std::string n18 = n17 + "R";
  const std::string fours = std::string(17, '4');
  const std::string added = "Added, not replaced: ";
  const struct {
    const char* what;
    std::string typed;
    std::string before;
    std::string after;
    std::string note;  // in front of "Last file saved to "
  } cases[] = {
      {"an 18-character serial number, found by its first 17", n17,
       Dos("S" + n18 + "\n#00=1\n#01=2\nS7\n#00=3\n"),
       Dos("S" + n18 + "\n#00=1\n#01=2\nS7\n#00=3\nS" + n17 + "\n") + kNewBody, added},
      {"a longer header, then the serial number's own", fours,
       Dos("S" + fours + "LONGER STILL\n#00=1\nS" + fours + "\n#00=2\n"),
       Dos("S" + fours + "LONGER STILL\n#00=1\nS" + fours + "\n") + kNewBody, ""},
      {"a last line without its line end", "1", "#00=0\nS12", Dos("#00=0\nS12\nS1\n") + kNewBody,
       added},
      {"its own in another case behind a longer one", "abcdefghijklmnopq",
       Dos("S" + n18 + "\n#00=1\nSabcDEFghijklmnopq\n#00=5\nS7\n#00=3\n"),
       Dos("S" + n18 + "\n#00=1\nSabcDEFghijklmnopq\n") + kNewBody + Dos("S7\n#00=3\n"), ""},
  };
  for (const auto& c : cases) {
    SaveRig s;
    s.drive.Write("VELDAR.PRM", c.before);
    s.rig.keys.Enter().Type(c.typed).Enter().Type("y");
    EXPECT_EQ(s.Save(), testing::kReturned) << c.what;
    EXPECT_FALSE(s.rig.keys.KeyWaiting()) << c.what;  // the question took the y
    EXPECT_EQ(s.drive.Read("VELDAR.PRM"), c.after) << c.what;
    EXPECT_EQ(s.drive.Read("VELDAR.bak"), c.before) << c.what;
    EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24),
              c.note + "Last file saved to " + (s.drive.path() / "VELDAR.PRM").string())
        << c.what;
    EXPECT_EQ(s.rig.k.screen.HardwareCursor(), (Place{27, 5})) << c.what;
  }
}

TEST(SaveRecord, DecliningTheReplaceWritesNothing) {
  SaveRig s;
  s.drive.Write("VELDAR.PRM", kThreeRecords);
  s.rig.keys.Enter().Type("ab12").Enter().Key(59);  // F1's 0 declines; 59 stays queued
  s.Save();
  EXPECT_EQ(s.drive.Read("VELDAR.PRM"), kThreeRecords);
  EXPECT_FALSE(s.drive.Exists("VELDAR.bak"));
  EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24), "");
  EXPECT_TRUE(s.rig.keys.KeyWaiting());
}

TEST(SaveRecord, TheQuestionStandsOnRow24) {
  SaveRig s;
  s.drive.Write("VELDAR.PRM", kThreeRecords);
  s.rig.keys.Enter().Type("AB12").Enter();
  EXPECT_EQ(s.Save(), testing::kScriptDone);  // waiting for the answer
  EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24),
            "This number already exist! Push Y to overwrite or N to exit.");
}

void ExpectCannotWrite(SaveRig& s) {
  EXPECT_EQ(RowTrimmed(s.rig.k.screen, 24), "Cannot write the file!");
  EXPECT_EQ(s.rig.k.screen.At(1, 24).attr, 0x1F);
  EXPECT_EQ(s.rig.k.screen.HardwareCursor(), (Place{27, 5}));
}

TEST(SaveRecord, AFailedSyncLeavesTheFileAsItWas) {
  for (const char* serial : {"99", "7"}) {  // an append and a replace
    SaveRig s;
    s.drive.Write("VELDAR.PRM", kThreeRecords);
    s.rig.files.fail = true;
    s.rig.keys.Enter().Type(serial).Enter().Type("y");
    s.Save();
    ExpectCannotWrite(s);
    EXPECT_EQ(s.drive.Read("VELDAR.PRM"), kThreeRecords) << serial;
    EXPECT_EQ(s.drive.Names(), std::set<std::string>{"VELDAR.PRM"}) << serial;
  }
}

TEST(SaveRecord, ANewFileWhoseSaveFailsLeavesNothingBehind) {
  SaveRig s;
  s.rig.files.fail = true;
  s.rig.keys.Enter().Type("1").Enter();
  s.Save();
  ExpectCannotWrite(s);
  EXPECT_TRUE(s.drive.Names().empty());
}

// The backup is renamed into place first, then the file: a failure of the first rename leaves
// both as they were; one of the second leaves the file as it was with its copy as the backup.
TEST(SaveRecord, TheBackupGoesInPlaceJustBeforeTheFile) {
  for (const char* failing : {"VELDAR.bak", "VELDAR.PRM"}) {
    SaveRig s;
    s.drive.Write("VELDAR.PRM", kThreeRecords);
    s.drive.Write("VELDAR.bak", "an older backup\r\n");
    s.rig.files.fail_when = [failing](testing::FileStep step, const std::string& path) {
      return step == testing::FileStep::kRename && path.ends_with(failing);
    };
    s.rig.keys.Enter().Type("7").Enter().Type("y");
    s.Save();
    ExpectCannotWrite(s);
    EXPECT_EQ(s.drive.Read("VELDAR.PRM"), kThreeRecords) << failing;
    EXPECT_EQ(s.drive.Read("VELDAR.bak"),
              failing == std::string("VELDAR.bak") ? "an older backup\r\n" : kThreeRecords)
        << failing;
    EXPECT_EQ(s.drive.Names(), (std::set<std::string>{"VELDAR.PRM", "VELDAR.bak"})) << failing;
  }
}

// A last line "S1" without its line end is no match for "1" (its candidate is one too short),
// so the record is appended; but with the line end the append adds, that line would be found
// first. The save says so rather than report a record that no lookup would find.
TEST(SaveRecord, ASaveThatTheNextLookupWouldNotFindIsRefused) {
  SaveRig s;
  s.drive.Write("VELDAR.PRM", "S7\n#00=0\nS1");
  s.rig.keys.Enter().Type("1").Enter();
  s.Save();
  ExpectCannotWrite(s);
  EXPECT_EQ(s.drive.Read("VELDAR.PRM"), "S7\n#00=0\nS1");
  EXPECT_EQ(s.drive.Names(), std::set<std::string>{"VELDAR.PRM"});
}

TEST(SaveRecord, AnUnwritableDirectoryIsReported) {
  SaveRig s;
  s.drive.Write("VELDAR.PRM", kThreeRecords);
  std::filesystem::permissions(
      s.drive.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (std::ofstream(s.drive.path() / "probe").good()) {
    GTEST_SKIP() << "running with rights that ignore directory permissions";
  }
  s.rig.keys.Enter().Type("99").Enter();
  s.Save();
  ExpectCannotWrite(s);
  EXPECT_EQ(s.drive.Read("VELDAR.PRM"), kThreeRecords);
}

TEST(SaveRecord, ADirectoryThatCannotHoldFilesIsReported) {
  SaveRig s;
  s.rig.k.disk.drive_directories[0] = "/proc";
  s.rig.keys.Enter().Enter();
  s.Save();
  ExpectCannotWrite(s);
}

TEST(SaveRecord, AnExceptionDuringTheWriteRemovesTheTemporaryFile) {
  for (const char* serial : {"99", "7"}) {
    SaveRig s;
    s.drive.Write("VELDAR.PRM", kThreeRecords);
    s.rig.keys.Enter().Type(serial).Enter().Type("y");
    bool thrown = false;  // once: the temporary file's removal writes what is left
    s.rig.files.fail_when = [&thrown](testing::FileStep step, const std::string&) {
      if (step != testing::FileStep::kWrite || thrown) return false;
      thrown = true;
      throw ProgramExit{130};
    };
    EXPECT_EQ(s.Save(), 130);
    EXPECT_EQ(s.drive.Read("VELDAR.PRM"), kThreeRecords);
    std::set<std::string> names = s.drive.Names();
    names.erase("VELDAR.bak");  // a replace made its backup before the write
    EXPECT_EQ(names, std::set<std::string>{"VELDAR.PRM"}) << serial;
  }
}

TEST(SaveRecord, ANameWithoutRoomForItsExtensionIsRefused) {
  SaveRig s;
  s.rig.keys.Type("a:abcdefghijklmn").Enter();
  s.Save();
  ExpectCannotWrite(s);
  EXPECT_TRUE(s.drive.Names().empty());
}

TEST(SaveRecord, TheExtensionRuleDecidesTheFileName) {
  const struct {
    const char* typed;
    const char* file;
  } cases[] = {{"set1", "set1.prm"},
               {"SET1.PRM", "SET1.PRM"},
               {"set1.Prm", "set1.Prm"},
               {"set1.txt", "set1.txt.prm"}};
  for (const auto& c : cases) {
    SaveRig s;
    s.rig.keys.Type(std::string("a:") + c.typed).Enter().Type("1").Enter();
    s.Save();
    EXPECT_EQ(s.drive.Names(), std::set<std::string>{c.file}) << c.typed;
  }
}

}  // namespace
}  // namespace korax
