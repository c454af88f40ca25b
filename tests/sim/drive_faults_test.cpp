// The faults a simulated drive can be asked to show on the line.
#include <gtest/gtest.h>

#include "drive_line.hpp"
#include "sim/simulated_drive.hpp"

namespace korax::sim {
namespace {

// Sets one fault on a simulated drive, talks to it through a DriveLine in virtual time, and checks
// the bytes heard, their times or the drive's own state. Fault options are set along with the
// fault before the first byte is sent. As no real clock is involved, the times can be compared
// exactly and a noisy run can be repeated. The last test sets no fault and checks the order in
// which the observer is told of events.
TEST(DriveFaults, SlowAnswerStartsLateAndTrickles) {
  SimulatedDrive drive;
  FaultOptions options;
  options.slow_start_ns = 300 * kMs;
  options.slow_gap_ns = 30 * kMs;
  drive.set_fault_options(options);
  drive.set_fault(Fault::kSlow);
  DriveLine line(drive);
  line.Send("#00\r");
  const std::int64_t cr_done = line.now();
  line.Wait(2000 * kMs);
  ASSERT_EQ(line.heard(), "2500\r");
  const std::int64_t byte = ByteNsAt(1200);
  for (std::size_t k = 0; k < 5; ++k) {
    // A byte at 1200 bps takes about 8.33 ms, so the first is complete 308.3 ms after the CR and
    // the others follow 38.3 ms apart, the fifth at about 461.7 ms.
    EXPECT_EQ(line.times()[k],
              cr_done + 300 * kMs + static_cast<std::int64_t>(k) * (byte + 30 * kMs) + byte)
        << k;
  }
  // By default even the longest answer, trickled, is in within the PC's one-second limit: slow,
  // not broken.
  SimulatedDrive slow;
  slow.set_fault(Fault::kSlow);
  DriveLine pc(slow);
  pc.Send("!inst\r");
  pc.Wait(3000 * kMs);
  ASSERT_EQ(pc.heard(), "0000000000010011\r");
  // The answer has 17 bytes and so 16 steps from first to last. At full speed they take about 133
  // ms, so more than 500 ms can only come from the added gaps.
  EXPECT_GT(pc.times().back() - pc.times().front(), 500 * kMs);
  EXPECT_LT(pc.times().back() - pc.times().front(), 1000 * kMs);
}

TEST(DriveFaults, NoCrAnswersRunTogether) {
  SimulatedDrive drive;
  drive.set_fault(Fault::kNoCr);
  DriveLine line(drive);
  line.Ask("#00");
  line.Ask("#02");
  EXPECT_EQ(line.heard(), "25008");
}

TEST(DriveFaults, NoiseFollowsAnswersAndRepeatsForTheSameSeed) {
  auto run = [](std::uint32_t seed) {
    SimulatedDrive drive;
    FaultOptions options;
    options.noise_seed = seed;
    drive.set_fault_options(options);
    drive.set_fault(Fault::kNoise);
    DriveLine line(drive);
    for (int i = 0; i < 5; ++i) line.Ask("#00");
    return line.heard();
  };
  const std::string heard = run(7);
  // Each answer is whole, then a burst of one to three bytes that holds no CR.
  std::size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(heard.substr(at, 5), "2500\r") << i;
    at += 5;
    // The search starts behind the answer just checked, so whatever lies before the next one
    // counts as the burst. After the last answer the burst runs to the end.
    const std::size_t next = heard.find("2500\r", at);
    const std::size_t burst = (next == std::string::npos ? heard.size() : next) - at;
    EXPECT_GE(burst, 1u) << i;
    EXPECT_LE(burst, 3u) << i;
    EXPECT_EQ(heard.substr(at, burst).find('\r'), std::string::npos) << i;
    at += burst;
  }
  EXPECT_EQ(at, heard.size());
  EXPECT_EQ(run(7), heard);
  EXPECT_NE(run(8), heard);
}

TEST(DriveFaults, SilentDriveStillTakesWritesAndRateChanges) {
  SimulatedDrive drive;
  drive.set_fault(Fault::kSilent);
  DriveLine line(drive);
  EXPECT_EQ(line.Ask("#00"), "");
  EXPECT_EQ(line.Ask("hello"), "");
  line.Ask("#05=77");
  line.Ask("MON");
  // Checked before BM is sent, because a further line would end the monitor stream and hide a
  // drive that was still sending.
  EXPECT_FALSE(drive.NextByteTime().has_value());
  line.Ask("BM");
  EXPECT_EQ(drive.values().parameters[5], "77");
  EXPECT_EQ(drive.bps(), 4800);
  EXPECT_EQ(drive.received_lines().size(), 5u);
}

TEST(DriveFaults, ObserverSeesLinesInTheOrderTheyHappen) {
  SimulatedDrive drive;
  std::vector<std::string> events;
  drive.set_observer([&](LineEvent event, std::string_view text, std::int64_t) {
    // The event's numeric value picks its mark, so the marks must stand in the order of the
    // LineEvent enumerators.
    const char* marks = "<>~=";
    events.push_back(std::string(1, marks[static_cast<int>(event)]) + std::string(text));
  });
  DriveLine line(drive);
  line.Ask("#00");
  line.Ask("\x1e");
  line.Ask("nonsense");
  line.Ask("BH");
  // The cursor byte is reported as a line of its own, so the CR that Ask sends after it shows up
  // as an empty line.
  EXPECT_EQ(events, (std::vector<std::string>{"<#00", ">2500", "<\x1e", "<", "<nonsense", ">?E01",
                                              "<BH", "=9600"}));
}

}  // namespace
}  // namespace korax::sim

namespace korax::sim {
namespace {

// The faults of a line that is out of step with its questions: what the PC hears for two
// questions in turn.
TEST(DriveFaults, EchoTwiceAndUnaskedPutMoreLinesOnTheLineThanWereAsked) {
  struct Case {
    Fault fault;
    int unasked_after;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {Fault::kEcho, 1, "#00\r2500\r#02\r8\r"},   {Fault::kTwice, 1, "2500\r2500\r8\r8\r"},
      {Fault::kUnasked, 1, "2500\rALARM 7\r8\r"}, {Fault::kUnasked, 2, "2500\r8\rALARM 7\r"},
      {Fault::kUnasked, 3, "2500\r8\r"},
  };
  for (const Case& c : cases) {
    SimulatedDrive drive;
    FaultOptions options;
    options.unasked_after = c.unasked_after;
    drive.set_fault_options(options);
    drive.set_fault(c.fault);
    DriveLine line(drive);
    line.Ask("#00");
    line.Ask("#02");
    EXPECT_EQ(line.heard(), c.heard) << static_cast<int>(c.fault) << " " << c.unasked_after;
  }
  // The unasked line comes once, right behind the answer it follows.
  SimulatedDrive drive;
  drive.set_fault(Fault::kUnasked);
  DriveLine line(drive);
  for (int n = 0; n < 30; ++n) line.Ask("#00");
  EXPECT_EQ(line.heard().find("ALARM 7\r"), std::string("2500\r").size() * kDefaultUnaskedAfter);
  EXPECT_EQ(line.heard().size(), 30 * 5 + 8u);
}

}  // namespace
}  // namespace korax::sim
