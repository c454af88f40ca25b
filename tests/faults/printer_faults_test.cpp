// A printer that is missing or fails while the parameter tool prints: the message on row 24,
// and nothing else lost: the editor goes on and sends the set it holds.
#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "terminal/terminal_rig.hpp"

namespace korax {
namespace {

using testing::DefaultPort;
using testing::Rig;
using testing::RowTrimmed;
using testing::RunTerminal;

TEST(PrinterFaults, AFailedPrintLosesNothingOfTheSet) {
  for (const bool missing : {true, false}) {
    for (const bool go_on : {false, true}) {
      Rig rig;
      rig.printer.available = !missing;
      rig.printer.fail_writes = !missing;
      DefaultPort(rig.keys).Key(keys::kF7).Type("1").Idle().Key(keys::kF5).Type("k1").Enter();
      if (go_on) rig.keys.Idle().Key(keys::kF2).Idle().Key(keys::kF1);  // send, leave, exit
      const int status = RunTerminal(rig);
      EXPECT_TRUE(rig.printer.jobs.empty() || !missing);
      if (!go_on) {
        EXPECT_EQ(status, -1);
        EXPECT_EQ(RowTrimmed(rig.k.screen, 24), "Cannot open the printer!") << missing;
        EXPECT_EQ(testing::Row(rig.k.screen, 1, 25, 4), "2500") << "the page is still shown";
        continue;
      }
      EXPECT_EQ(status, 0) << missing;
      int writes = 0;
      for (const std::string& line : rig.drive.received_lines()) {
        writes += line.size() > 4 && line[0] == '#' && line[3] == '=';
        if (line.rfind("#00=", 0) == 0) {
          EXPECT_EQ(line, "#00=2500");
        }
      }
      EXPECT_EQ(writes, 64) << "the whole set went back to the drive";
    }
  }
}

}  // namespace
}  // namespace korax
