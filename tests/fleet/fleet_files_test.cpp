// The record and backup names of a fleet's records directory: a drive's two files keep a backup
// each, and no two drives share one.
#include "fleet/fleet_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "host/file_system.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

TEST(FleetFiles, EachRecordFileKeepsABackupOfItsOwn) {
  EXPECT_EQ(FleetRecordName("press3-spindle", "PRM"), "press3-spindle.prm");
  EXPECT_EQ(FleetRecordName("press3-spindle", "DTL"), "press3-spindle.dtl");
  EXPECT_EQ(FleetBackupName("press3-spindle.prm"), "press3-spindle.prm.bak");
  // By the dialogs' rule all four would back up to line1.bak.
  std::set<std::string> backups;
  for (const char* drive : {"line1.press3", "line1.press4"}) {
    for (const char* letters : {"PRM", "DTL"}) {
      backups.insert(FleetBackupName(FleetRecordName(drive, letters)));
    }
  }
  EXPECT_EQ(backups, (std::set<std::string>{"line1.press3.dtl.bak", "line1.press3.prm.bak",
                                            "line1.press4.dtl.bak", "line1.press4.prm.bak"}));
}

TEST(FleetFiles, TheRecordsDirectoryIsMadeWithWhatIsMissingAboveIt) {
  testing::ScratchDir dir("korax-records");
  PosixFileSystem files;
  const std::string deep = dir.Path("var/lib/korax/records");
  EXPECT_EQ(MakeRecordsDirectory(files, deep), "");
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(MakeRecordsDirectory(files, deep), "") << "there already";
  // One that a link leads to is the directory.
  std::filesystem::create_symlink(deep, dir.path() / "linked");
  EXPECT_EQ(MakeRecordsDirectory(files, dir.Path("linked")), "");
  dir.Write("plain", "");
  EXPECT_EQ(MakeRecordsDirectory(files, dir.Path("plain")), "it is not a directory");
  EXPECT_EQ(MakeRecordsDirectory(files, dir.Path("plain/records")), "Not a directory");
  testing::FakeFileSystem failing;
  failing.fail_error = EACCES;
  failing.fail_when = [](testing::FileStep step, const std::string&) {
    return step == testing::FileStep::kMakeDirectory;
  };
  EXPECT_EQ(MakeRecordsDirectory(failing, dir.Path("new/records")), "Permission denied");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new")));
}

}  // namespace
}  // namespace korax
