// DOS names on Linux and the DOS text streams.
#include <gtest/gtest.h>

#include "records/dos_name.hpp"
#include "records/dos_text_file.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(DosPath(rig.k, c.typed), c.path) << c.typed;
}

TEST(DosPath, DriveLettersPickTheirDirectoriesAndNoLetterIsTheCurrentDirectory) {
  Rig rig;
  rig.k.drive_directories[2] = "/tmp/c-drive";
  EXPECT_EQ(DosPath(rig.k, "c:X.PRM"), "/tmp/c-drive/X.PRM");
  EXPECT_EQ(DosPath(rig.k, "b:NOSUCHFILE.PRM"), "NOSUCHFILE.PRM");  // B: unset: current dir
  EXPECT_EQ(DosPath(rig.k, "NOSUCHFILE.PRM"), "NOSUCHFILE.PRM");
  EXPECT_EQ(DosPath(rig.k, std::string_view("x.prm\0;", 7)), "x.prm");
}

TEST(DosTextReader, DropsCrsAndEndsAtCtrlZ) {
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("T.TXT", std::string("a\r\nb\rc\n\x1a"
                                   "after",
                                   12));
  DosTextReader in((drive.path() / "T.TXT").string());
  std::string read;
  for (int c = in.Get(); c != kEndOfFile; c = in.Get()) read += static_cast<char>(c);
  EXPECT_EQ(read, "a\nbc\n");
  EXPECT_EQ(in.Get(), kEndOfFile);
  EXPECT_FALSE(DosTextReader((drive.path() / "NONE").string()).IsOpen());
  EXPECT_FALSE(DosTextReader(drive.path().string()).IsOpen());  // a directory
}

TEST(DosTextWriter, WritesLineFeedsAsCrLfAndReportsAFullDisk) {
  Rig rig;
  TempDrive drive(rig.k);
  DosTextWriter out;
  ASSERT_TRUE(out.OpenFile((drive.path() / "W.TXT").string()));
  out.Write("S1\n#00=\n");
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(drive.Read("W.TXT"), "S1\r\n#00=\r\n");

  DosTextWriter full;
  ASSERT_TRUE(full.OpenFile("/dev/full"));
  for (int i = 0; i < 20000; ++i) full.Write("#00=1\n");
  EXPECT_FALSE(full.Close());
}

}  // namespace
}  // namespace korax
