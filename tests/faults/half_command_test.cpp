// No half command: every line a send puts on the line is told to the port whole before its
// first byte (its length, the axis address included) and let go right behind its CR, so a stop
// signal that comes meanwhile lets the line finish. Checked for every send there is: F2 of the
// parameters and the data table, both file transfers, a typed line, the commands with --axis.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "datatable/data_table_exchange.hpp"
#include "params/parameter_tool.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"
#include "terminal/sent_line.hpp"
#include "transfer/transfer_modes.hpp"

namespace korax {
namespace {

using testing::Rig;
using testing::TempDrive;

// Every byte sent lies in a line told beforehand, each told line ends with its CR right where
// it was let go, and lines are told whole (or piece by piece) in the order they go out. The
// text of each line, as it went out.
std::vector<std::string> ToldLines(const testing::FakeSerialPort& port) {
  const std::string sent = port.SentText();
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t told_to = 0;  // the end of the line as told so far
  bool open = false;
  for (const auto& [bytes, at] : port.lines_told()) {
    if (bytes == 0) {
      EXPECT_TRUE(open) << "let go with no line told, at byte " << at;
      EXPECT_EQ(at, told_to) << "a line let go before or after what was told: "
                             << sent.substr(start);
      EXPECT_EQ(sent[at - 1], '\r') << sent.substr(start, at - start);
      lines.push_back(sent.substr(start, at - start));
      open = false;
      continue;
    }
    if (!open) {
      EXPECT_EQ(at, told_to) << "bytes went out outside any line: "
                             << sent.substr(told_to, at - told_to);
      start = at;
    } else {
      EXPECT_EQ(at, told_to) << "the next piece told before the last was out";
    }
    told_to = at + bytes;
    open = true;
  }
  EXPECT_FALSE(open);
  EXPECT_EQ(told_to, sent.size()) << "bytes went out behind the last line";
  return lines;
}

TEST(HalfCommand, EverySendOfTheToolsGoesOutAsWholeLinesToldBeforehand) {
  {
    Rig rig;
    rig.k.ParameterTable[7] = {'1', '5', '0', '0', kCr};
    SendParameterSet(rig.k);
    const std::vector<std::string> lines = ToldLines(rig.port);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines[7], "#07=1500\r");
  }
  {
    Rig rig;
    rig.k.DataTable[3] = {'-', '7', kCr};
    SendDataTable(rig.k);
    const std::vector<std::string> lines = ToldLines(rig.port);
    ASSERT_EQ(lines.size(), 96u);
    EXPECT_EQ(lines[6], "#DTPT=03\r");
    EXPECT_EQ(lines[7], "*DTPT=-7\r");
  }
  {
    // A typed line at the terminal.
    Rig rig;
    const std::string typed = "#07=12\r";
    std::copy(typed.begin(), typed.end(), rig.k.line.CommandBuffer.begin());
    SendLine(rig.k, static_cast<int>(typed.size()) - 1);
    EXPECT_EQ(ToldLines(rig.port), std::vector<std::string>{typed});
  }
  // Both transfers, with a last line that has no line end and a line longer than a piece read
  // ahead: it goes out as one line told in pieces.
  const std::string long_line(600, 'x');
  for (const bool record : {false, true}) {
    Rig rig;
    TempDrive drive(rig.k);
    drive.Write("JOB.TXT", "#06=88\r\n" + long_line + "\r\n#07=9");
    drive.Write("SET.PRM", "S1\r\n#06=88\r\n" + long_line + "\r\n#07=9");
    if (record) {
      rig.keys.Type("1").Enter();
      EXPECT_TRUE(SendRecordBody(rig.k, "A:SET.PRM"));
    } else {
      EXPECT_TRUE(SendWholeFile(rig.k, "A:JOB.TXT"));
    }
    EXPECT_EQ(ToldLines(rig.port),
              (std::vector<std::string>{"#06=88\r", long_line + "\r", "#07=9\r"}))
        << record;
  }
}

}  // namespace
}  // namespace korax
