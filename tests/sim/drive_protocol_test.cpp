// The simulated drive's answers on the line: what each command gets back, and when.
#include <gtest/gtest.h>

#include "drive_line.hpp"
#include "sim/simulated_drive.hpp"

namespace korax::sim {
namespace {

struct Exchange {
  std::vector<std::string> lines;  // sent one after another, each with its CR
  std::string answer;              // every byte the drive sends back, in order
};

TEST(DriveProtocol, AnswersEachCommandShape) {
  const std::vector<Exchange> cases = {
      {{"#00"}, "2500\r"},
      {{"#02", "#63"}, "8\r0\r"},
      {{"1:#02"}, "8\r"},
      {{"X:1:#00"}, "2500\r"},  // the last colon ends the prefix
      {{"#07=1234", "#07"}, "1234\r"},
      {{"#07=", "#07"}, "\r"},  // an empty value reads back as a lone CR
      {{"#07=12345678901", "#07"}, "12345678901\r"},
      {{"#07=123456789012", "#07"}, "?E02\r3000\r"},  // a twelfth character is refused
      {{"#64"}, "?E02\r"},
      {{"#99=1"}, "?E02\r"},
      {{"#5"}, "?E01\r"},
      {{"#000"}, "?E01\r"},
      {{"#DTPT=05", "*DTPT"}, "25000\r"},
      {{"#DTPT=47", "*DTPT=-12", "#DTPT=00", "*DTPT", "#DTPT=47", "*DTPT"}, "0\r-12\r"},
      {{"#dtpt=01", "*dtpt"}, "5000\r"},
      {{"#DTPT=48"}, "?E02\r"},
      {{"#DTPT=5"}, "?E01\r"},
      {{"!inst"}, "0000000000010011\r"},
      {{"!ofmo"}, "0000000000000000\r"},
      {{"#kenc"}, "125000\r"},
      {{"#tvel"}, "0\r"},
      {{"#mode"}, "POSITION\r"},
      {{"!INST"}, "0000000000010011\r"},
      {{"1:!stat"}, "0000000000100001\r"},
      {{"#kenc=5"}, "?E01\r"},
      {{""}, ""},
      {{"1:"}, ""},
      {{"hello"}, "?E01\r"},
      {{" BH"}, "?E01\r"},
  };
  for (const Exchange& c : cases) {
    SimulatedDrive drive;
    DriveLine line(drive);
    std::string answer;
    for (const std::string& l : c.lines) answer += line.Ask(l);
    EXPECT_EQ(answer, c.answer) << c.lines.front();
    EXPECT_EQ(drive.received_lines(), c.lines) << c.lines.front();
  }
}

TEST(DriveProtocol, AnswerBytesFollowTheCrAtTheLineRate) {
  for (int bps : {1200, 4800, 9600}) {
    SimulatedDrive drive;
    drive.set_bps(bps);
    DriveLine line(drive, bps);
    line.Send("#00\r");
    const std::int64_t cr_done = line.now();
    line.Wait(1000 * kMs);
    ASSERT_EQ(line.heard(), "2500\r");
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(line.times()[k], cr_done + static_cast<std::int64_t>(k + 1) * ByteNsAt(bps))
          << bps << " byte " << k;
    }
  }
}

TEST(DriveProtocol, CommandsSentBackToBackAreAnsweredInTurnWithoutOverlap) {
  SimulatedDrive drive;
  DriveLine line(drive);
  line.Send("#00\r#02\r!inst\r");
  line.Wait(1000 * kMs);
  EXPECT_EQ(line.heard(), "2500\r8\r0000000000010011\r");
  for (std::size_t k = 1; k < line.times().size(); ++k) {
    EXPECT_GE(line.times()[k] - line.times()[k - 1], ByteNsAt(1200)) << k;
  }
}

TEST(DriveProtocol, SixtyFourWritesBackToBackAreTakenSilently) {
  SimulatedDrive drive;
  DriveLine line(drive);
  std::string burst;
  for (int n = 0; n < kDriveParameters; ++n) {
    burst += "#" + std::string(1, char('0' + n / 10)) + char('0' + n % 10) + "=" +
             std::to_string(1000 + n) + "\r";
  }
  line.Send(burst);
  line.Wait(1000 * kMs);
  EXPECT_EQ(line.heard(), "");
  for (int n = 0; n < kDriveParameters; ++n) {
    EXPECT_EQ(drive.values().parameters[n], std::to_string(1000 + n));
  }
  EXPECT_EQ(drive.received_lines().size(), 64u);
}

TEST(DriveProtocol, CursorByteAloneIsTakenAtOnceAndAnsweredWithNothing) {
  SimulatedDrive drive;
  DriveLine line(drive);
  for (char cursor : {'\x1c', '\x1d', '\x1e', '\x1f'}) line.Send(std::string(1, cursor));
  line.Wait(500 * kMs);
  EXPECT_EQ(line.heard(), "");
  // The next command is not spoilt by the bytes before it.
  EXPECT_EQ(line.Ask("#00"), "2500\r");
  EXPECT_EQ(drive.received_lines(),
            (std::vector<std::string>{"\x1c", "\x1d", "\x1e", "\x1f", "#00"}));
  // Inside a line a cursor byte is just a wrong character.
  EXPECT_EQ(line.Ask("#0\x1c"), "?E01\r");
}

TEST(DriveProtocol, OverlongLineIsCutAndAnsweredWithAnError) {
  SimulatedDrive drive;
  DriveLine line(drive);
  EXPECT_EQ(line.Ask("#00" + std::string(5000, '5')), "?E03\r");
  ASSERT_EQ(drive.received_lines().size(), 1u);
  EXPECT_EQ(drive.received_lines()[0].size(), kMaxLineLength);
  EXPECT_EQ(line.Ask("#00"), "2500\r");
  // A line of exactly the limit is still a line.
  EXPECT_EQ(line.Ask(std::string(kMaxLineLength, 'x')), "?E01\r");
}

TEST(DriveProtocol, QueriesFasterThanTheLineCarriesDropWholeAnswers) {
  // Each 6-byte query asks for 17 bytes back: the drive's buffer fills, and what does not fit
  // is dropped a whole answer at a time.
  SimulatedDrive drive;
  DriveLine line(drive);
  for (int i = 0; i < 2000; ++i) line.Send("!inst\r");
  const std::size_t heard_while_asking = line.heard().size();
  line.Wait(60'000 * kMs);
  EXPECT_LE(line.heard().size() - heard_while_asking, kMaxQueuedBytes);
  const std::string answer = "0000000000010011\r";
  ASSERT_EQ(line.heard().size() % answer.size(), 0u);
  for (std::size_t at = 0; at < line.heard().size(); at += answer.size()) {
    ASSERT_EQ(line.heard().substr(at, answer.size()), answer) << at;
  }
  EXPECT_LT(line.heard().size(), 2000 * answer.size());
}

}  // namespace
}  // namespace korax::sim
