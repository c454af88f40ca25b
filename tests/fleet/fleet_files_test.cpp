// The record and backup names of a fleet's records directory: a drive's two files keep a backup
// each, and no two drives share one.
#include "fleet/fleet_files.hpp"

#include <gtest/gtest.h>

#include <set>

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

}  // namespace
}  // namespace korax
