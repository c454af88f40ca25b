// A printer that is missing, fails or takes its time while the parameter tool prints: the
// message on row 24, and nothing else lost: the editor goes on and sends the set it holds.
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
        EXPECT_EQ(status, testing::kScriptDone);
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

// A printer that takes its time is waited for as the drive is, asleep in the keyboard poll
// (the job is looked at again each tick), and Ctrl-Break ends that wait and the program, with
// the job dropped.
TEST(PrinterFaults, ASlowPrinterIsWaitedForAndCtrlBreakEndsTheWait) {
  for (const bool hangs : {false, true}) {
    Rig rig;
    rig.printer.busy_looks = hangs ? -1 : 40;
    DefaultPort(rig.keys).Key(keys::kF7).Type("1").Idle().Key(keys::kF5).Type("k1").Enter();
    std::int64_t handed_over_ns = -1;
    rig.waiter.on_sleep = [&] {
      if (rig.printer.looks == 1 && handed_over_ns < 0) handed_over_ns = rig.time.now_ns();
      if (hangs && rig.printer.looks == 100) rig.keys.Break();
    };
    const int status = RunTerminal(rig);
    if (hangs) {
      EXPECT_EQ(status, 130);
      EXPECT_TRUE(rig.printer.jobs.empty());
      EXPECT_EQ(rig.printer.dropped, 1);
      continue;
    }
    EXPECT_EQ(status, testing::kScriptDone);
    ASSERT_EQ(rig.printer.jobs.size(), 1u);
    EXPECT_EQ(rig.printer.jobs[0].substr(0, 14), "S1\r\n#00=2500\r\n");  // "k" readied the printer
    EXPECT_EQ(rig.printer.looks, 41);
    EXPECT_EQ(RowTrimmed(rig.k.screen, 24), "") << "printed: the prompt row is cleared";
    // Asleep between looks, not spinning: 40 waits of a tick each.
    EXPECT_GE(rig.time.now_ns() - handed_over_ns, 39 * 1'000'000'000LL * 65536 / 1193182);
  }
}

}  // namespace
}  // namespace korax
