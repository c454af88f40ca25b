// Bit-rate switching on the drive's side, garbage while the two ends differ, and the monitor
// stream.
#include <gtest/gtest.h>

#include "drive_line.hpp"
#include "sim/simulated_drive.hpp"

namespace korax::sim {
namespace {

TEST(DriveRate, SwitchesAfterTheCrOfTheBareTwoLetterCommand) {
  struct Case {
    std::string line;
    int bps_after;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"BH", 9600, ""},         {"bh", 9600, ""},      {"BM", 4800, ""},
      {"bM", 4800, ""},         {"BL", 1200, ""},      {"Bl", 1200, ""},
      {"BX", 1200, "?E01\r"},   {"B", 1200, "?E01\r"}, {"BHX", 1200, "?E01\r"},
      {"1:BH", 1200, "?E01\r"},  // the PC would stay at its rate
  };
  for (const Case& c : cases) {
    SimulatedDrive drive;
    DriveLine line(drive);
    EXPECT_EQ(line.Ask(c.line), c.answer) << c.line;
    EXPECT_EQ(drive.bps(), c.bps_after) << c.line;
  }
}

TEST(DriveRate, BothEndsSwitchedTalkAtTheNewRate) {
  SimulatedDrive drive;
  DriveLine line(drive);
  line.Ask("BH");
  line.set_bps(9600);
  line.Send("#00\r");
  const std::int64_t cr_done = line.now();
  line.Wait(100 * kMs);
  EXPECT_EQ(line.heard(), "2500\r");
  EXPECT_EQ(line.times().back(), cr_done + 5 * ByteNsAt(9600));
}

TEST(DriveRate, BytesAtTheOtherRateAreGarbageBothWays) {
  // The PC still at 1200 after telling the drive 9600: the drive does not see the CR, so it
  // never answers; the line's garbage sits in its buffer until a true CR ends it.
  SimulatedDrive drive;
  DriveLine line(drive);
  line.Ask("BH");
  EXPECT_EQ(line.Ask("#00"), "");
  EXPECT_EQ(drive.received_lines().size(), 1u);  // only "BH": no CR came through
  line.set_bps(9600);
  EXPECT_EQ(line.Ask(""), "?E01\r");
  ASSERT_EQ(drive.received_lines().size(), 2u);
  EXPECT_NE(drive.received_lines()[1], "#00");
  EXPECT_EQ(drive.received_lines()[1].size(), 4u);

  // The drive answering at its rate to a PC listening at another: the bytes come, wrong.
  SimulatedDrive other;
  DriveLine pc(other);
  other.set_bps(4800);
  pc.set_bps(4800);
  pc.Send("#00\r");
  pc.set_bps(1200);  // a PC that switched back too early
  pc.Wait(100 * kMs);
  ASSERT_EQ(pc.heard().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(pc.heard()[i], "2500\r"[i]) << i;
  // The garbling is the same every time, so a test can predict it.
  SimulatedDrive again;
  DriveLine pc2(again);
  again.set_bps(4800);
  pc2.set_bps(4800);
  pc2.Send("#00\r");
  pc2.set_bps(1200);
  pc2.Wait(100 * kMs);
  EXPECT_EQ(pc2.heard(), pc.heard());
}

TEST(DriveRate, TheDemosDriveTakesTheRateOfTheFirstByteAndThenKeepsIt) {
  struct Case {
    int pc_bps;
    int drive_bps;       // after the first byte
    std::string answer;  // to "#00" at the PC's rate
  };
  const std::vector<Case> cases = {
      {1200, 1200, "2500\r"},
      {4800, 4800, "2500\r"},
      {9600, 9600, "2500\r"},
      {2400, 1200, ""},  // a rate no drive speaks: the drive stays at its own, and hears garbage
  };
  for (const Case& c : cases) {
    SimulatedDrive drive;
    std::vector<std::string> events;
    drive.set_observer([&events](LineEvent event, std::string_view text, std::int64_t) {
      if (event == LineEvent::kBitRate) events.emplace_back(text);
    });
    drive.set_takes_first_rate(true);
    DriveLine line(drive, c.pc_bps);
    EXPECT_EQ(line.Ask("#00"), c.answer) << c.pc_bps;
    EXPECT_EQ(drive.bps(), c.drive_bps) << c.pc_bps;
    EXPECT_EQ(events, c.drive_bps != 1200 ? std::vector<std::string>{std::to_string(c.drive_bps)}
                                          : std::vector<std::string>{})
        << c.pc_bps;
  }

  // Only the first byte decides: a PC that moves to another rate without telling the drive is
  // garbage to it, and BH still switches it.
  SimulatedDrive drive;
  drive.set_takes_first_rate(true);
  DriveLine line(drive, 4800);
  EXPECT_EQ(line.Ask("#02"), "8\r");
  line.set_bps(9600);
  EXPECT_EQ(line.Ask("#02"), "");
  EXPECT_EQ(drive.bps(), 4800);
  line.set_bps(4800);
  line.Ask("");  // ends the garbled line
  line.Ask("BH");
  line.set_bps(9600);
  EXPECT_EQ(line.Ask("#02"), "8\r");
}

TEST(DriveMonitor, StreamsASlowSineUntilTheNextLine) {
  SimulatedDrive drive;
  DriveLine line(drive);
  line.Send("MON\r");
  const std::int64_t start = line.now();
  line.Wait(1000 * kMs - 1);
  // Twenty answers a second, a sine of amplitude 100 around 0 with a 5 s period.
  const std::string expected =
      "0\r6\r13\r19\r25\r31\r37\r43\r48\r54\r59\r64\r68\r73\r77\r81\r84\r88\r90\r93\r";
  EXPECT_EQ(line.heard(), expected);
  std::vector<std::int64_t> starts;  // when each answer's first byte was complete
  bool at_start = true;
  for (std::size_t i = 0; i < line.heard().size(); ++i) {
    if (at_start) starts.push_back(line.times()[i]);
    at_start = line.heard()[i] == '\r';
  }
  ASSERT_EQ(starts.size(), 20u);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    EXPECT_EQ(starts[k], start + static_cast<std::int64_t>(k) * kMonitorPeriodNs + ByteNsAt(1200));
  }
  EXPECT_TRUE(drive.monitoring());

  // A lone CR ends the stream (the answer on the line finishes first) and is answered with
  // nothing, as a line.
  line.Send("\r");
  EXPECT_FALSE(drive.monitoring());
  const std::size_t heard = line.heard().size();
  line.Wait(2000 * kMs);
  EXPECT_LE(line.heard().size() - heard, 4u);
  EXPECT_EQ(line.heard().back(), '\r');
  EXPECT_FALSE(drive.NextByteTime().has_value());
}

TEST(DriveMonitor, NeverRunsFasterThanTheLineCarries) {
  // The slow fault stretches each answer past the period: answers follow one another, never
  // overlap, and every one is whole.
  SimulatedDrive drive;
  drive.set_fault(Fault::kSlow);
  DriveLine line(drive);
  line.Send("MON\r");
  line.Wait(5000 * kMs);
  const std::string& heard = line.heard();
  ASSERT_GT(heard.size(), 10u);
  for (std::size_t i = 1; i < line.times().size(); ++i) {
    EXPECT_GE(line.times()[i] - line.times()[i - 1], ByteNsAt(1200)) << i;
  }
  EXPECT_EQ(heard.substr(0, 9), "0\r6\r13\r19");
}

TEST(DriveMonitor, CommandDuringTheStreamStopsItAndIsAnswered) {
  SimulatedDrive drive;
  DriveLine line(drive);
  line.Send("MON\r");
  line.Wait(120 * kMs);
  line.Send("#02\r");
  line.Wait(1000 * kMs);
  // Whatever sample was on the line finishes, then the answer to #02.
  const std::string& heard = line.heard();
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard.substr(heard.size() - 2), "8\r");
  EXPECT_FALSE(drive.monitoring());
}

}  // namespace
}  // namespace korax::sim
