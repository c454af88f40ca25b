// How a simulated drive is asked for: telk-sim's command line, korax's --sim-values and
// --sim-fault, and the drive and log they set up.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/telk_sim_options.hpp"
#include "drive_line.hpp"
#include "support/scratch_dir.hpp"

namespace korax::sim {
namespace {

using testing::ScratchDir;

TEST(TelkSimOptions, ValuesInBothSpellingsAndEveryFaultByName) {
  struct Case {
    std::vector<const char*> args;
    int bps;
    Fault fault;
    std::string values, log, link;
  };
  const std::vector<Case> cases = {
      {{}, 1200, Fault::kNone, "", "", ""},
      {{"--values", "drive.prm", "--log=drive.log", "--link", "/tmp/ttyTELK"},
       1200,
       Fault::kNone,
       "drive.prm",
       "drive.log",
       "/tmp/ttyTELK"},
      {{"--bps=9600", "--fault", "slow"}, 9600, Fault::kSlow, "", "", ""},
      {{"--bps", "4800", "--fault=no-cr"}, 4800, Fault::kNoCr, "", "", ""},
      {{"--fault", "nocr"}, 1200, Fault::kNoCr, "", "", ""},  // the older spelling still works
      {{"--fault", "noise"}, 1200, Fault::kNoise, "", "", ""},
      {{"--fault", "silent"}, 1200, Fault::kSilent, "", "", ""},
      {{"--fault", "echo"}, 1200, Fault::kEcho, "", "", ""},
      {{"--fault", "twice"}, 1200, Fault::kTwice, "", "", ""},
      {{"--fault", "unasked"}, 1200, Fault::kUnasked, "", "", ""},
      {{"--fault", "slow", "--fault", "none"}, 1200, Fault::kNone, "", "", ""},  // the last wins
      {{"--val", "short.prm", "--"}, 1200, Fault::kNone, "short.prm", "", ""},
  };
  for (const Case& c : cases) {
    const TelkSimCommand command = ParseTelkSimOptions(c.args);
    const std::string label = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(command.action, SimAction::kRun) << label << " " << command.error;
    EXPECT_EQ(command.drive.bps, c.bps) << label;
    EXPECT_EQ(command.drive.fault, c.fault) << label;
    EXPECT_EQ(command.drive.values_file, c.values) << label;
    EXPECT_EQ(command.drive.log_file, c.log) << label;
    EXPECT_EQ(command.link, c.link) << label;
  }
  EXPECT_EQ(ParseTelkSimOptions(std::vector<const char*>{"--help"}).action, SimAction::kHelp);
  EXPECT_EQ(ParseTelkSimOptions(std::vector<const char*>{"--version"}).action, SimAction::kVersion);
  EXPECT_EQ(TelkSimVersionText().rfind("telk-sim 1.95", 0), 0U);
}

TEST(TelkSimOptions, MistakesAreUsageErrorsWithAReason) {
  struct Case {
    std::vector<const char*> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--bps", "2400"}, "unknown bit rate '2400' (1200, 4800 or 9600)"},
      {{"--bps=fast"}, "unknown bit rate 'fast' (1200, 4800 or 9600)"},
      {{"--fault", "smoke"},
       "unknown fault 'smoke' (none, slow, no-cr, noise, silent, echo, twice, unasked)"},
      {{"--unasked-after", "0"}, "--unasked-after wants an answer's number, 1 to 999999, not '0'"},
      {{"--unasked-after=2x"}, "--unasked-after wants an answer's number, 1 to 999999, not '2x'"},
      {{"--bus", "1,,2"},
       "--bus wants axis names separated by commas (each 1 to 11 characters, no colon), not "
       "'1,,2'"},
      {{"--bus=1:2"},
       "--bus wants axis names separated by commas (each 1 to 11 characters, no colon), not "
       "'1:2'"},
      {{"--bus", "AXIS-NUMBER-12"},
       "--bus wants axis names separated by commas (each 1 to 11 characters, no colon), not "
       "'AXIS-NUMBER-12'"},
      {{"--bus", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"}, "--bus takes at most 16 drives"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-h"}, "unknown option '-h'"},
      {{"--values"}, "--values needs a value"},
      {{"--log="}, "--log needs a value"},
      {{"--version=2"}, "--version takes no value"},
      {{"--l", "x"}, "ambiguous option '--l' (--log, --link)"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      {{"/dev/pts/3"}, "unexpected argument '/dev/pts/3'"},
  };
  for (const Case& c : cases) {
    const TelkSimCommand command = ParseTelkSimOptions(c.args);
    EXPECT_EQ(command.action, SimAction::kError) << c.args[0];
    EXPECT_EQ(command.error, c.error) << c.args[0];
  }
  const std::string help = TelkSimHelpText();
  for (const char* word :
       {"--values", "--bps", "--fault", "--unasked-after", "--bus", "--log", "--link", "--help",
        "--version", "none, slow, no-cr, noise, silent, echo, twice or unasked"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// korax --simulate --sim-fault and --sim-values: the same names and the same values files.
TEST(KoraxSimOptions, FaultNamesAndTheValuesFileAreCheckedBeforeTheDriveStarts) {
  const ScratchDir dir("telk-sim");
  const std::string good = dir.Write("good.prm", "S1\r\n#00=4096\r\n");
  const std::string bad = dir.Write("bad.prm", "S1\r\n#00=4096\r\n#07=123456789012\r\n");
  struct Case {
    std::string values;
    std::string fault;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {good, "no-cr", ""},
      {"", "nocr", ""},
      {"", "sometimes",
       "unknown fault 'sometimes' (none, slow, no-cr, noise, silent, echo, twice, unasked)"},
      {bad, "",
       bad + ":3: a value that the drive cannot hold (a number out of range, more " +
           "than 11 characters, or a table value with no #DTPT line before it)"},
      {dir.Path("none.prm"), "",
       "cannot read the values file " + dir.Path("none.prm") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SimOptions options;
    std::string error;
    EXPECT_EQ(SimOptionsFor(c.values, c.fault, &options, &error), c.error.empty())
        << c.values << " " << c.fault;
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(options.values_file, c.values);
      EXPECT_EQ(options.fault, c.fault.empty() ? Fault::kNone : Fault::kNoCr);
    }
  }
}

// korax --simulate --sim-bps: a fixed rate as telk-sim --bps gives it; without it the drive
// takes the PC's rate. telk-sim on its own always keeps its fixed rate.
TEST(KoraxSimOptions, WithoutSimBpsTheDriveTakesThePcsRate) {
  struct Case {
    std::string bps;
    bool takes_first_rate;
    int start_bps;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", true, 1200, ""},
      {"9600", false, 9600, ""},
      {"4800", false, 4800, ""},
      {"1200", false, 1200, ""},
      {"2400", true, 1200, "unknown bit rate '2400' (1200, 4800 or 9600)"},
  };
  for (const Case& c : cases) {
    SimOptions options;
    // Set beforehand, so that the rows with a fixed rate show SimRateFor clearing it and the empty
    // row shows it left alone.
    options.takes_first_rate = true;
    std::string error;
    EXPECT_EQ(SimRateFor(c.bps, &options, &error), c.error.empty()) << c.bps;
    EXPECT_EQ(error, c.error) << c.bps;
    // After a refused rate the options are not looked at and no drive is set up from them.
    if (!c.error.empty()) continue;
    EXPECT_EQ(options.takes_first_rate, c.takes_first_rate) << c.bps;
    EXPECT_EQ(options.bps, c.start_bps) << c.bps;
    SimulatedDrive drive;
    DriveLog log;
    ASSERT_TRUE(SetUpDrive(options, drive, log, &error)) << error;
    DriveLine line(drive, 9600);
    // The PC talks at 9600. A drive that takes the first rate follows it and one fixed at 9600
    // already matches, but one fixed at 4800 or 1200 hears garbage, finds no CR and stays silent.
    const bool same_rate = c.takes_first_rate || c.start_bps == 9600;
    EXPECT_EQ(line.Ask("#02"), same_rate ? "8\r" : "") << c.bps;
  }
  // The parser must leave this off by default, so a drive started from the command line doesn't
  // adopt the PC's rate.
  EXPECT_FALSE(ParseTelkSimOptions(std::vector<const char*>{}).drive.takes_first_rate);
}

TEST(DriveSetUp, TheDriveAnswersFromTheValuesFileAndLogsWhatItHandles) {
  const ScratchDir dir("telk-sim");
  SimOptions options;
  options.values_file = dir.Write("drive.prm", "S1\r\n#00=4096\r\n");
  options.log_file = dir.Path("drive.log");
  options.bps = 9600;
  SimulatedDrive drive;
  DriveLog log;
  std::string error;
  ASSERT_TRUE(SetUpDrive(options, drive, log, &error)) << error;
  DriveLine line(drive, 9600);
  EXPECT_EQ(line.Ask("#00"), "4096\r");
  // The file sets only #00, so #01 still answers with its built-in value.
  EXPECT_EQ(line.Ask("#01"), "0\r");
  // The backslash is itself logged as \x5C. Otherwise a typed backslash followed by x01 would look
  // the same in the log as the control byte.
  line.Ask("a\\b\x01");
  line.Ask("BL");
  std::vector<std::string> lines;
  // The log object is still alive here, so its lines must have reached the file without waiting
  // for it to be closed.
  std::istringstream text(dir.Read("drive.log"));
  for (std::string l; std::getline(text, l);) {
    // "<seconds>.<microseconds> <mark> <text>"
    EXPECT_EQ(l.find('.'), l.find_first_not_of("0123456789")) << l;
    // The point and six digits of microseconds put the first space seven places behind the point.
    EXPECT_EQ(l.find(' '), l.find('.') + 7) << l;
    // The time is cut off, so the comparison below depends only on marks, text and order.
    lines.push_back(l.substr(l.find(' ') + 1));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"< #00", "> 4096", "< #01", "> 0", "< a\\x5Cb\\x01",
                                             "> ?E01", "< BL", "= 1200"}));
}

TEST(DriveSetUp, AValuesFileOrLogThatCannotBeUsedStopsIt) {
  const ScratchDir dir("telk-sim");
  SimOptions bad_values;
  // The table's entries run from 00 to 47, so selecting 48 is refused on the file's first line.
  bad_values.values_file = dir.Write("drive.prm", "#DTPT=48\n");
  SimOptions bad_log;
  bad_log.log_file = dir.Path("no/such/dir/drive.log");
  const std::vector<std::pair<SimOptions, std::string>> cases = {
      {bad_values, bad_values.values_file + ":1: a value that the drive cannot hold"},
      {bad_log, "cannot write the log " + bad_log.log_file + ": No such file or directory"},
  };
  for (const auto& [options, message] : cases) {
    SimulatedDrive drive;
    DriveLog log;
    std::string error;
    EXPECT_FALSE(SetUpDrive(options, drive, log, &error));
    // Only the start of the message is compared, because the text about the values goes on with
    // the possible reasons.
    EXPECT_EQ(error.rfind(message, 0), 0U) << error;
  }
}

}  // namespace
}  // namespace korax::sim

namespace korax::sim {
namespace {

// telk-sim --bus: one drive per axis name on the line, --unasked-after for each, and one log
// that names the drive of every answer.
TEST(DriveSetUp, ABusHasADrivePerAxisNameAndOneLogThatNamesWhoAnswered) {
  const ScratchDir dir("telk-sim");
  const TelkSimCommand command = ParseTelkSimOptions(std::vector<const char*>{
      "--bus", "1,X2", "--fault", "unasked", "--unasked-after", "2", "--log", "drive.log"});
  ASSERT_EQ(command.action, SimAction::kRun) << command.error;
  EXPECT_EQ(command.drive.bus, (std::vector<std::string>{"1", "X2"}));
  EXPECT_EQ(command.drive.unasked_after, 2);
  SimOptions options = command.drive;
  options.log_file = dir.Path("drive.log");
  DriveLog log;
  std::string error;
  const std::unique_ptr<LinePeer> line = SetUpLine(options, log, &error);
  ASSERT_NE(line, nullptr) << error;
  DriveBus& bus = dynamic_cast<DriveBus&>(*line);
  ASSERT_EQ(bus.size(), 2u);
  EXPECT_EQ(bus.drive(0).axis(), "1");
  EXPECT_EQ(bus.drive(1).axis(), "X2");
  DriveLine pc(bus);
  EXPECT_EQ(pc.Ask("X2:#33"), "X2\r");
  EXPECT_EQ(pc.Ask("1:#00"), "2500\r");            // drive 1's first answer
  EXPECT_EQ(pc.Ask("X2:#00"), "2500\rALARM 7\r");  // drive X2's second
  std::vector<std::string> lines;
  std::istringstream text(dir.Read("drive.log"));
  for (std::string l; std::getline(text, l);) lines.push_back(l.substr(l.find(' ') + 1));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"< X2:#33", "> axis X2: X2", "< 1:#00", "> axis 1: 2500",
                                      "< X2:#00", "> axis X2: 2500", "> axis X2: ALARM 7"}));
  // Without --bus: one drive that takes every line, whatever its address.
  const std::unique_ptr<LinePeer> one = SetUpLine(SimOptions{}, log, &error);
  ASSERT_NE(dynamic_cast<SimulatedDrive*>(one.get()), nullptr);
  DriveLine alone(*one);
  EXPECT_EQ(alone.Ask("7:#02"), "8\r");
}

}  // namespace
}  // namespace korax::sim
