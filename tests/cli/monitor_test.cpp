// korax monitor over the fakes: rows of one command and of several, CSV and JSON lines, a
// status register's bits, a drive too slow for the period, a line lost and back, and the
// drive's own stream listened to and stopped.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_rig.hpp"

namespace korax::testing {
namespace {

TEST(Monitor, ACommandEveryPeriodAsCsvRows) {
  ScriptedPeer peer;
  peer.Answer("#tpos", " -125\r");
  CliRig t(&peer);
  EXPECT_EQ(t.Run({"monitor", "#tpos", "--every", "500", "--for", "1.2"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out,
            "time,answer,value\n"
            "2026-12-20T01:00:00.151Z, -125,-125\n"
            "2026-12-20T01:00:00.599Z, -125,-125\n"
            "2026-12-20T01:00:01.099Z, -125,-125\n");
  // The line brought to rest first (a lone CR, then 4 character times and 10 ms of quiet:
  // 52 ms at 1200 bps); each command on its period from the start.
  EXPECT_EQ(t.Sent(), "\r#tpos\r#tpos\r#tpos\r");
}

TEST(Monitor, AnAnswerASpreadsheetWouldTakeForAFormulaStaysText) {
  struct Case {
    std::string answer, row;  // the row behind the time
  };
  const std::vector<Case> cases = {
      {"=1+1", ",'=1+1,"},
      {"=HYPERLINK(\"http://x\",\"y\")", ",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","},
      {"@SUM(A1:A9)", ",'@SUM(A1:A9),"},
      {"+A1", ",'+A1,"},
      {"-A1*2", ",'-A1*2,"},
      {"-", ",'-,"},
      {"-250", ",-250,-250"},
      {"+3.5", ",+3.5,3"},  // the value is read as graph mode reads it
      {"-1e3", ",-1e3,-1"},
      {"\t=1", ",\xe2\x97\x8b=1,"},  // a tab is shown as the PC shows it, so it never leads
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    peer.Answer("#07", c.answer + "\r");
    CliRig t(&peer);
    EXPECT_EQ(t.Run({"monitor", "#07", "--every", "1000", "--for", "0.5"}), 0) << t.io.err;
    const std::size_t comma = t.io.out.find(',', t.io.out.find('\n'));
    ASSERT_NE(comma, std::string::npos) << t.io.out;
    EXPECT_EQ(t.io.out.substr(comma), c.row + "\n") << c.answer;
  }
}

TEST(Monitor, TheDrivesStreamIntoACsvFile) {
  CliRig t;
  t.Write("pos.csv", "time,answer,value\n");
  EXPECT_EQ(t.Run({"monitor", "MON", "--listen", "--for", "0.3", "--csv", "pos.csv"}), 0)
      << t.io.err;
  EXPECT_EQ(t.io.out, "");
  const std::string csv = t.Read("pos.csv");
  EXPECT_EQ(csv.rfind("time,answer,value\n2026-12-20T01:00:00.", 0), 0U) << csv;
  EXPECT_EQ(csv.find("time", 1), std::string::npos) << "no second header";
  EXPECT_GE(std::count(csv.begin(), csv.end(), '\n'), 5);
  EXPECT_NE(csv.find(",6,6\n"), std::string::npos) << csv;  // the sine's second sample
}

TEST(Monitor, AnAnswerThatIsNoNumberHasNoValue) {
  ScriptedPeer peer;
  peer.Answer("#mode", "POS,\"X\"\r");
  CliRig t(&peer);
  EXPECT_EQ(t.Run({"monitor", "#mode", "--every", "1000", "--for", "0.5"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out, "time,answer,value\n2026-12-20T01:00:00.168Z,\"POS,\"\"X\"\"\",\n");
}

TEST(Monitor, SeveralCommandsARowAsCsvOrJsonLines) {
  ScriptedPeer peer;
  peer.Answer("#tpos", "-125\r");
  peer.Answer("#mode", "POS\r");
  peer.Answer("!stat", "0000000000100001\r");
  peer.Answer("!STAT", "0000000000100001\r");
  {
    CliRig t(&peer);
    EXPECT_EQ(t.Run({"monitor", "#tpos", "#mode", "!stat", "--every", "1000", "--for", "1.5"}), 0)
        << t.io.err;
    EXPECT_EQ(t.io.out,
              "time,#tpos,#tpos value,#mode,#mode value,!stat,!stat value\n"
              "2026-12-20T01:00:00.418Z,-125,-125,POS,,0000000000100001,\n"
              "2026-12-20T01:00:01.366Z,-125,-125,POS,,0000000000100001,\n");
    EXPECT_EQ(t.Sent(), "\r#tpos\r#mode\r!stat\r#tpos\r#mode\r!stat\r");
    EXPECT_EQ(t.io.err, "");
  }
  CliRig t(&peer);
  EXPECT_EQ(t.Run({"monitor", "#tpos", "!STAT", "--every", "1000", "--for", "0.5", "--json"}), 0)
      << t.io.err;
  // A bit register's answer is its string of bits, and no number.
  EXPECT_EQ(t.io.out,
            "{\"time\":\"2026-12-20T01:00:00.334Z\",\"answers\":["
            "{\"command\":\"#tpos\",\"answer\":\"-125\",\"value\":-125},"
            "{\"command\":\"!STAT\",\"answer\":\"0000000000100001\",\"value\":null}]}\n");
}

TEST(Monitor, ADriveTooSlowForThePeriodIsToldOnce) {
  ScriptedPeer peer;
  peer.Answer("#tpos", "-125\r");
  CliRig t(&peer);
  // At 1200 bps the command and its answer take 91 ms: a row every second period.
  EXPECT_EQ(t.Run({"monitor", "#tpos", "--every", "80", "--for", "0.5"}), 0) << t.io.err;
  EXPECT_EQ(t.io.err,
            "korax: monitor: the drive cannot keep --every 80: a round of answers takes 91 ms, "
            "so a row comes every 160 ms\n");
  EXPECT_EQ(t.io.out,
            "time,answer,value\n"
            "2026-12-20T01:00:00.143Z,-125,-125\n"
            "2026-12-20T01:00:00.251Z,-125,-125\n"
            "2026-12-20T01:00:00.411Z,-125,-125\n"
            "2026-12-20T01:00:00.571Z,-125,-125\n");
}

// A line lost is a gap in the rows, told on the standard error; once it is back the line is
// brought to rest again and the commands go on.
TEST(Monitor, ALineLostIsAGapAndTheMonitorGoesOnWhenItIsBack) {
  ScriptedPeer peer;
  peer.Answer("#tpos", "-125\r");
  {
    CliRig t(&peer);
    t.rig.port.DownBetween(Ms(700), Ms(1800), "/dev/ttyUSB0: line lost");
    EXPECT_EQ(t.Run({"monitor", "#tpos", "--every", "500", "--for", "2.8"}), 0) << t.io.err;
    EXPECT_EQ(t.io.out,
              "time,answer,value\n"
              "2026-12-20T01:00:00.143Z,-125,-125\n"
              "2026-12-20T01:00:00.591Z,-125,-125\n"
              "2026-12-20T01:00:01.000Z,[line lost: /dev/ttyUSB0: line lost],\n"
              "2026-12-20T01:00:02.000Z,[line back],\n"
              "2026-12-20T01:00:02.143Z,-125,-125\n"
              "2026-12-20T01:00:02.591Z,-125,-125\n");
    EXPECT_EQ(t.Sent(), "\r#tpos\r#tpos\r\r#tpos\r#tpos\r");
    EXPECT_EQ(t.io.err,
              "korax: monitor: the line was lost (/dev/ttyUSB0: line lost); waiting for it to come "
              "back\nkorax: monitor: the line is back\n");
  }
  // Lost while a command is out: its answer never comes, and the round is dropped.
  CliRig t(&peer);
  t.rig.port.DownBetween(Ms(520), Ms(1200), "/dev/ttyUSB0: line lost");
  EXPECT_EQ(
      t.Run({"monitor", "#tpos", "--every", "500", "--for", "1.8", "--timeout", "0.3", "--json"}),
      0)
      << t.io.err;
  EXPECT_EQ(t.io.out,
            "{\"time\":\"2026-12-20T01:00:00.143Z\",\"answers\":[{\"command\":\"#tpos\","
            "\"answer\":\"-125\",\"value\":-125}]}\n"
            "{\"time\":\"2026-12-20T01:00:00.878Z\",\"line\":\"lost\",\"reason\":"
            "\"/dev/ttyUSB0: line lost\"}\n"
            "{\"time\":\"2026-12-20T01:00:01.500Z\",\"line\":\"back\"}\n"
            "{\"time\":\"2026-12-20T01:00:01.643Z\",\"answers\":[{\"command\":\"#tpos\","
            "\"answer\":\"-125\",\"value\":-125}]}\n");
}

TEST(Monitor, TheDrivesStreamStoppedAtTheEnd) {
  CliRig t;
  EXPECT_EQ(t.Run({"monitor", "mon", "--listen", "--for", "0.3"}), 0) << t.io.err;
  // Any line ends the stream: a lone CR after the rows.
  EXPECT_EQ(t.Sent(), "\rmon\r\r");
  EXPECT_EQ(t.io.err, "korax: monitor: the drive's stream stopped (a line sent to it)\n");
  t.rig.time.AdvanceBy(Ms(100));
  t.rig.port.Settle();
  EXPECT_FALSE(t.rig.drive.monitoring());

  // A stream korax does not know how to stop is left as it is, and the user told so; without a
  // command nothing is started, and nothing is sent.
  CliRig other;
  EXPECT_EQ(other.Run({"monitor", "STREAM", "--listen", "--for", "0.3"}), 0) << other.io.err;
  EXPECT_EQ(other.Sent(), "\rSTREAM\r");
  EXPECT_EQ(other.io.err,
            "korax: monitor: how the stream of 'STREAM' stops is not known here; it goes on after "
            "monitor ends, until the drive is sent what stops it\n");
  CliRig none;
  EXPECT_EQ(none.Run({"monitor", "--listen", "--for", "0.3"}), 0) << none.io.err;
  EXPECT_EQ(none.Sent(), "");
  EXPECT_EQ(none.io.out, "time,answer,value\n");
  EXPECT_EQ(none.io.err, "");
}

TEST(Monitor, AStreamAfterALostLineIsAskedForAgain) {
  CliRig t;
  t.rig.port.DownBetween(Ms(250), Ms(500), "/dev/ttyUSB0: line lost");
  EXPECT_EQ(t.Run({"monitor", "MON", "--listen", "--for", "0.9"}), 0) << t.io.err;
  EXPECT_EQ(t.Sent(), "\rMON\r\rMON\r\r");
  const std::string& out = t.io.out;
  // Lost while an answer was coming in: the answer is dropped, and the loss told once seen.
  const std::size_t lost = out.find(",[line lost: the device went away and came back],\n");
  const std::size_t back = out.find(",[line back],\n");
  ASSERT_NE(lost, std::string::npos) << out;
  ASSERT_NE(back, std::string::npos) << out;
  EXPECT_LT(out.find(",13,13\n"), lost) << "rows before the gap: " << out;
  EXPECT_NE(out.find("Z,", back), std::string::npos) << "and rows after it: " << out;
}

}  // namespace
}  // namespace korax::testing
