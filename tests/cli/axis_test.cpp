// --axis: the commands on a line of several drives, each line addressed as a user addresses it
// at the terminal ("2:#07"), so the one drive of that name answers and takes what is sent.
#include <gtest/gtest.h>

#include "cli/cli_rig.hpp"
#include "sim/drive_bus.hpp"

namespace korax::testing {
namespace {

// Two drives on the line, "1" and "2", whose sets differ in their axis name (#33) and #07.
struct BusRig {
  BusRig() : bus({"1", "2"}, sim::DriveValues::Defaults()), t(&bus) {
    bus.drive(1).values().parameters[7] = "2222";
  }
  sim::DriveBus bus;
  CliRig t;
};

std::string Addressed(const std::string& address, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += address + line + "\r";
  return text;
}

std::vector<std::string> ParameterReads() {
  std::vector<std::string> reads;
  for (int n = 0; n < 64; ++n) reads.push_back("#" + Two(n));
  return reads;
}

TEST(Axis, ABackupSavesTheAddressedDrivesSet) {
  BusRig r;
  r.t.io.terminal = true;
  EXPECT_EQ(r.t.Run({"backup", "line", "9", "--axis", "2", "--json"}), 0) << r.t.io.err;
  // The lone CR that brings the line to rest is for every drive; each question is drive 2's.
  EXPECT_EQ(r.t.Sent(), "\r" + Addressed("2:", ParameterReads()));
  // Each question told to the port whole, its address included, so a stop lets it finish.
  ASSERT_GE(r.t.rig.port.lines_told().size(), 2u);
  EXPECT_EQ(r.t.rig.port.lines_told()[0], (std::pair<std::size_t, std::size_t>{6, 1}));
  EXPECT_EQ(r.t.rig.port.lines_told()[1], (std::pair<std::size_t, std::size_t>{0, 7}));
  const std::string saved = r.t.Read("line.prm");
  EXPECT_NE(saved.find("\r\n#07=2222\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\n#33=2\r\n"), std::string::npos) << saved;
  EXPECT_EQ(r.t.io.out.rfind("{\n  \"command\": \"backup\",\n  \"axis\": \"2\",\n", 0), 0U)
      << r.t.io.out;
  // The progress line names the drive it is reading.
  EXPECT_NE(r.t.io.err.find("\raxis 2: reading parameter 64 of 64\r"), std::string::npos)
      << r.t.io.err;
  // Without --axis both drives answer: out of step, nothing saved.
  BusRig both;
  EXPECT_EQ(both.t.Run({"backup", "line", "9"}), 4);
  EXPECT_FALSE(std::filesystem::exists(both.t.dir.path() / "line.prm"));
}

TEST(Axis, ARestoreChangesTheAddressedDriveOnly) {
  BusRig r;
  std::string record = DefaultParameterRecord("9");
  record.replace(record.find("#07=3000"), 8, "#07=1500");
  record.replace(record.find("#33=1"), 5, "#33=2");  // drive 2's own name, so it keeps it
  r.t.Write("line.prm", record);
  EXPECT_EQ(r.t.Run({"restore", "line", "9", "--axis", "2"}), 0) << r.t.io.err << r.t.io.out;
  EXPECT_EQ(r.bus.drive(1).values().parameters[7], "1500");
  EXPECT_EQ(r.bus.drive(0).values().parameters[7], "3000");
  // Every write was addressed.
  std::vector<std::string> writes;
  for (int n = 0; n < 64; ++n) {
    writes.push_back("#" + Two(n) + "=" + r.bus.drive(1).values().parameters[n]);
  }
  EXPECT_NE(r.t.Sent().find(Addressed("2:", writes)), std::string::npos);
}

TEST(Axis, EveryCommandAddressesEveryLine) {
  struct Case {
    std::vector<std::string> args;
    std::string sent;  // behind the lone CR of the rest
  };
  std::vector<std::string> status;
  for (const char* q : {"!inst", "!oust", "!stat", "!alst", "!ismi", "!onmi", "!ofmi", "!onmo",
                        "!ofmo", "#kenc", "#kref", "#tpos", "#tvel", "#kacc", "#mode"}) {
    status.push_back(q);
  }
  std::vector<std::string> table;
  for (int n = 0; n < 48; ++n) {
    table.push_back("#DTPT=" + Two(n));
    table.push_back("*DTPT");
  }
  const std::vector<Case> cases = {
      {{"status", "--axis", "1"}, Addressed("1:", status)},
      {{"table", "backup", "t", "1", "--axis", "1"}, Addressed("1:", table)},
      {{"diff", "set", "1", "--axis", "1"}, Addressed("1:", ParameterReads())},
      {{"send", "job.txt", "--axis", "2"}, Addressed("2:", {"#07=77", "#08=88"})},
      {{"send", "set.prm", "3", "--axis", "2"}, Addressed("2:", {"#00=1", "#01=2"})},
      {{"monitor", "#tpos", "--every", "200", "--for", "0.5", "--axis", "1"},
       Addressed("1:", {"#tpos", "#tpos", "#tpos"})},
      {{"ask", "#07", "#tpos", "--axis", "2"}, Addressed("2:", {"#07", "#tpos"})},
  };
  for (const Case& c : cases) {
    BusRig r;
    r.t.Write("set.prm", DefaultParameterRecord("1") + "S3\r\n#00=1\r\n#01=2");
    r.t.Write("job.txt", "#07=77\n#08=88");  // the last line without its line end
    const int status_code = r.t.Run(c.args);
    EXPECT_TRUE(status_code == 0 || status_code == 1) << c.args[0] << ": " << r.t.io.err;
    EXPECT_EQ(r.t.Sent(), "\r" + c.sent) << c.args[0];
  }
}

}  // namespace
}  // namespace korax::testing
