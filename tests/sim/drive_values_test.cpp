// The drive's built-in values and the values-file loader.
#include "sim/drive_values.hpp"

#include <gtest/gtest.h>

#include "drive_line.hpp"
#include "sim/simulated_drive.hpp"

namespace korax::sim {
namespace {

// Checks the built-in values against the limits of the slots they go into, then lays values files
// over them with LoadDriveValues and looks at the slots and the counts it returns. The loader
// changes the DriveValues it is given, so a slot that the text doesn't set keeps its default. The
// last test hands the loaded values to a drive and reads them back over the line.
TEST(DriveValues, DefaultsFitTheToolsSlots) {
  const DriveValues v = DriveValues::Defaults();
  for (const std::string& p : v.parameters) {
    EXPECT_FALSE(p.empty());
    EXPECT_LE(p.size(), kMaxValueLength) << p;
  }
  for (const std::string& e : v.table) EXPECT_LE(e.size(), kMaxValueLength) << e;
  // Only the first nine status entries are strings of 16 bits. Later ones hold other text, such as
  // the mode at index 14.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(v.status[i].size(), 16u) << kStatusQueries[i];
    EXPECT_EQ(v.status[i].find_first_not_of("01"), std::string::npos) << kStatusQueries[i];
  }
  EXPECT_EQ(v.parameters[0], "2500");  // resolution
  EXPECT_EQ(v.parameters[2], "8");     // pole no.
}

TEST(DriveValues, LoaderTakesRecordLinesAndIgnoresTheRest) {
  const std::string text =
      "S123\r\n"
      "#00=4000\r\n"
      "#01=\n"  // LF alone, and an empty value
      "#63=-5\r\n"
      "note: anything else\r\n"
      "\r\n"
      "#DTPT=05\r\n"
      "*DTPT=-12\r\n"
      "#DTPT=47\n"
      "*DTPT=99\n"
      "!inst=1111000011110000\r\n"
      "#mode=VELOCITY\r\n"
      "#07=123456789012\r\n"  // too long: refused, the default stays
      "#64=1\r\n"             // no such parameter
      "S124\r\n"
      "#00=4096";  // a later record wins; no line end at the end
  DriveValues v = DriveValues::Defaults();
  const ValuesLoadResult result = LoadDriveValues(text, v);
  EXPECT_EQ(v.parameters[0], "4096");
  EXPECT_EQ(v.parameters[1], "");
  EXPECT_EQ(v.parameters[63], "-5");
  EXPECT_EQ(v.parameters[7], "3000");
  EXPECT_EQ(v.table[5], "-12");
  EXPECT_EQ(v.table[47], "99");
  // Storing a table value does not move the selection on, so the entry after 5 keeps its default.
  EXPECT_EQ(v.table[6], "30000");
  EXPECT_EQ(v.status[0], "1111000011110000");
  EXPECT_EQ(v.status[14], "VELOCITY");
  // The eight are #00 twice, #01, #63, two table values, !inst and #mode. The #DTPT lines only
  // select an entry and are not counted.
  EXPECT_EQ(result.applied, 8);
  EXPECT_EQ(result.refused, 2);
  // Lines count from 1 and include headers, notes and blank lines. The first refusal is #07 with
  // its twelve characters.
  EXPECT_EQ(result.first_refused_line, 13);
}

TEST(DriveValues, TableValueWithoutASelectIsRefused) {
  DriveValues v = DriveValues::Defaults();
  const ValuesLoadResult result = LoadDriveValues("S1\n*DTPT=5\n", v);
  EXPECT_EQ(result.refused, 1);
  EXPECT_EQ(result.first_refused_line, 2);
  EXPECT_EQ(v.table, DriveValues::Defaults().table);
}

TEST(DriveValues, LoadedDriveAnswersWithTheFileValues) {
  DriveValues v = DriveValues::Defaults();
  LoadDriveValues("S9\r\n#00=1024\r\n#DTPT=03\r\n*DTPT=+7\r\n", v);
  SimulatedDrive drive(v);
  DriveLine line(drive);
  EXPECT_EQ(line.Ask("#00"), "1024\r");
  // The drive needs its own selection before a table query, whatever entry the file selected last.
  line.Ask("#DTPT=03");
  EXPECT_EQ(line.Ask("*DTPT"), "+7\r");
}

}  // namespace
}  // namespace korax::sim
