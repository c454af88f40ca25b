// DOS names on Linux and the DOS text streams.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/save_dialog.hpp"
#include "records/dos_name.hpp"
#include "records/dos_text_file.hpp"
#include "records/file_name_rules.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::Rig;
using testing::TempDrive;

TEST(DosPath, FindsExistingNamesWhateverTheirCase) {
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("VELDAR.PRM", "x");
  std::filesystem::create_directory(drive.path() / "Sets");
  drive.Write("Sets/Line2.prm", "y");
  const std::string root = drive.path().string();
  const struct {
    const char* typed;
    std::string path;
  } cases[] = {
      {"a:veldar.prm", root + "/VELDAR.PRM"},
      {"A:VELDAR.PRM", root + "/VELDAR.PRM"},
      {"A:\\sets\\LINE2.PRM", root + "/Sets/Line2.prm"},
      {"a:sets\\line2.prm", root + "/Sets/Line2.prm"},
      {"A:sets\\New.prm", root + "/Sets/New.prm"},  // a new file keeps the case as typed
      {"a:new.prm", root + "/new.prm"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosPath(rig.k.disk, c.typed), c.path) << c.typed;
}

// The PC's letters in a typed name are UTF-8 on disk, and found whatever their case; a name on
// disk that the PC has no letter for is typed with the stand-in it is shown with, and reaches
// the same file by its own bytes.
TEST(DosPath, PcLettersAreUtf8OnDiskAndFoundWhateverTheirCase) {
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("M\xc3\xbcller.PRM", "x");  // Mueller with its umlaut
  std::filesystem::create_directory(drive.path() /
                                    "Gr\xc3\xb6\xc3\x9f"
                                    "e");
  drive.Write(
      "\xe2\x82\xac"
      "uro.prm",
      "y");  // the euro sign, which the PC lacks
  drive.Write(
      "\xfc"
      "ber.prm",
      "z");  // a Latin-1 name, not UTF-8
  const std::string root = drive.path().string();
  const struct {
    const char* typed;
    std::string path;
  } cases[] = {
      {"a:m\x81ller.prm", root + "/M\xc3\xbcller.PRM"},
      {"A:M\x9aLLER.PRM", root + "/M\xc3\xbcller.PRM"},
      {"a:\x81n\x8b.prm", root + "/\xc3\xbcn\xc3\xaf.prm"},  // new: as typed, in UTF-8
      {"A:\\GR\x99\xe1"
       "E\\\x81n\x8b.prm",
       root + "/Gr\xc3\xb6\xc3\x9f"
              "e/\xc3\xbcn\xc3\xaf.prm"},
      {"a:?uro.prm", root + "/\xe2\x82\xac"
                            "uro.prm"},
      {"a:?BER.PRM", root + "/\xfc"
                            "ber.prm"},
      {"a:muller.prm", root + "/muller.prm"},  // an accent is part of the letter
  };
  for (const auto& c : cases) EXPECT_EQ(DosPath(rig.k.disk, c.typed), c.path) << c.typed;
}

TEST(DosPath, DriveLettersPickTheirDirectoriesAndNoLetterIsAPathFromTheCurrentDirectory) {
  Rig rig;
  rig.k.disk.drive_directories[2] = "/tmp/c-drive";
  EXPECT_EQ(DosPath(rig.k.disk, "c:X.PRM"), "/tmp/c-drive/X.PRM");
  EXPECT_EQ(DosPath(rig.k.disk, "b:NOSUCHFILE.PRM"), "NOSUCHFILE.PRM");  // B: unset: current dir
  EXPECT_EQ(DosPath(rig.k.disk, "NOSUCHFILE.PRM"), "NOSUCHFILE.PRM");
  EXPECT_EQ(DosPath(rig.k.disk, std::string_view("x.prm\0;", 7)), "x.prm");
  // Without a letter: a path from the working directory, above it and from the root too.
  EXPECT_EQ(DosPath(rig.k.disk, "..\\..\\NOSUCH.PRM"), "../../NOSUCH.PRM");
  EXPECT_EQ(DosPath(rig.k.disk, "\\nosuch-dir\\x.txt"), "/nosuch-dir/x.txt");
  EXPECT_EQ(DosPath(rig.k.disk, "/nosuch-dir/../..\\x.txt"), "/x.txt");
}

// A name with a drive letter never leaves its drive: a rooted name starts at the drive's
// directory (the current directory for an unset drive), ".." stops there, and the dots of "."
// and ".." are path, not the extension's dot. (Names without a letter: tests/cli/file_names.) Each
// name goes through the save's extension rule first; the backup name is formed from the same name.
TEST(DosPath, NamesStayOnTheirDrive) {
  Rig rig;
  TempDrive drive(rig.k);
  std::filesystem::create_directory(drive.path() / "Sets");
  drive.Write("Sets/Line2.prm", "y");
  const std::string a = drive.path().string();
  const struct {
    const char* typed;
    std::string path;    // after the extension rule
    std::string backup;  // of that name
  } cases[] = {
      {"A:\\NAME.PRM", a + "/NAME.PRM", a + "/NAME.bak"},
      {"A:..\\OUT1.PRM", a + "/OUT1.PRM", a + "/OUT1.bak"},
      {"A:..\\..\\OUT1", a + "/OUT1.prm", a + "/OUT1.bak"},
      {"A:\\..\\X.PRM", a + "/X.PRM", a + "/X.bak"},
      {"A:.\\OUT1", a + "/OUT1.prm", a + "/OUT1.bak"},
      {"a:sets\\..\\..\\X.PRM", a + "/X.PRM", a + "/X.bak"},
      {"A:sets\\.\\line2.prm", a + "/Sets/Line2.prm", a + "/Sets/line2.bak"},
      {"A:/sets/./L2", a + "/Sets/L2.prm", a + "/Sets/L2.bak"},
      {"A:X.PRM\\OUT1", a + "/X.PRM/OUT1.prm", a + "/X.PRM/OUT1.bak"},
      {"B:\\NAME.PRM", "NAME.PRM", "NAME.bak"},  // B: unset: the current directory, not /
      {"B:..\\OUT1.PRM", "OUT1.PRM", "OUT1.bak"},
  };
  for (const auto& c : cases) {
    FileName name{};
    std::strncpy(name.data(), c.typed, name.size() - 1);
    if (!HasExtension(name, static_cast<int>(std::strlen(c.typed)), "PRM")) {
      ASSERT_TRUE(AddExtension(name, "PRM")) << c.typed;
    }
    EXPECT_EQ(DosPath(rig.k.disk, name.data()), c.path) << c.typed;
    FileName backup{};
    ASSERT_TRUE(BackupName(name.data(), backup)) << c.typed;
    EXPECT_EQ(DosPath(rig.k.disk, backup.data()), c.backup) << c.typed;
  }
}

// Saved through the dialog, a name that climbs stays in the drive's directory, and nothing is
// written beside it.
TEST(DosPath, ASaveAboveTheDriveLandsInItsDirectory) {
  Rig rig;
  TempDrive outer(rig.k);
  std::filesystem::create_directory(outer.path() / "A");
  rig.k.disk.drive_directories[0] = (outer.path() / "A").string();
  constexpr RecordKind kKind{"Input filename (.PRM) (default is 'a:veldar.prm'):", "A:VELDAR.PRM"};
  const testing::SmallTable body{"1"};
  rig.keys.Type("A:..\\OUT1.PRM").Enter().Type("7").Enter();
  EXPECT_EQ(rig.Run([&](Korax& k) { SaveRecord(k, kKind, body.table); }), testing::kReturned);
  EXPECT_EQ(outer.Names(), std::set<std::string>{"A"});
  EXPECT_EQ(outer.Read("A/OUT1.PRM"), Dos("S7\n#00=1\n"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outer.path() / "A"), {}), 1);
}

TEST(DosTextReader, DropsCrsAndEndsAtCtrlZ) {
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("T.TXT", std::string("a\r\nb\rc\n\x1a"
                                   "after",
                                   12));
  DosTextReader in(rig.k.disk, (drive.path() / "T.TXT").string());
  std::string read;
  for (int c = in.Get(); c != kEndOfFile; c = in.Get()) read += static_cast<char>(c);
  EXPECT_EQ(read, "a\nbc\n");
  EXPECT_EQ(in.Get(), kEndOfFile);
  EXPECT_FALSE(DosTextReader(rig.k.disk, (drive.path() / "NONE").string()).IsOpen());
  EXPECT_FALSE(DosTextReader(rig.k.disk, drive.path().string()).IsOpen());  // a directory
}

TEST(DosTextWriter, WritesLineFeedsAsCrLfAndReportsAFullDisk) {
  Rig rig;
  TempDrive drive(rig.k);
  const FileHandle file = rig.files.CreateNew((drive.path() / "W.TXT").string());
  ASSERT_NE(file, kNoFile);
  DosTextWriter out;
  out.OpenHandle(rig.files, file);
  out.Write("S1\n#00=\n");
  EXPECT_TRUE(out.Close());
  EXPECT_TRUE(rig.files.Close(file));
  EXPECT_EQ(drive.Read("W.TXT"), "S1\r\n#00=\r\n");

  // A disk that fills up takes no more: the writer says so when it is closed.
  const FileHandle full = rig.files.CreateNew((drive.path() / "FULL.TXT").string());
  ASSERT_NE(full, kNoFile);
  rig.files.fail_when = [](testing::FileStep step, const std::string&) {
    return step == testing::FileStep::kWrite;
  };
  DosTextWriter out_of_room;
  out_of_room.OpenHandle(rig.files, full);
  for (int i = 0; i < 20000; ++i) out_of_room.Write("#00=1\n");
  EXPECT_FALSE(out_of_room.Close());
  rig.files.fail_when = nullptr;
  EXPECT_TRUE(rig.files.Close(full));
}

}  // namespace
}  // namespace korax
