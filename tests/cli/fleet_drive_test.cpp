// The job a fleet run starts for one drive, over the simulated drive: its records read first,
// the whole drive read, compared and saved (only what differs, the file before it kept under
// the fleet's backup name), its status asked; its report, its files byte for byte, what went
// on the line, and what a failure leaves (nothing touched).
#include <gtest/gtest.h>

#include "cli/cli_rig.hpp"
#include "fleet/drive_job.hpp"
#include "sim/drive_bus.hpp"

namespace korax::testing {
namespace {

namespace fs = std::filesystem;

struct JobRig {
  explicit JobRig(LinePeer* peer = nullptr) : t(peer) {
    fs::create_directory(t.dir.path() / "records");
    job.records = (t.dir.path() / "records").string();
    job.drive.name = "press3";
    job.drive.port = "/dev/ttyUSB0";
    job.drive.serial = "1001";
  }
  // Runs the job as the fleet run starts it; its report.
  DriveReport Run(FleetCommand command) {
    job.command = command;
    std::vector<std::string> args = DriveJobArgs(job);
    status = t.Run(args);
    std::string why;
    const std::optional<DriveReport> report = DriveFromText(t.io.out, &why);
    EXPECT_TRUE(report.has_value()) << why << ": " << t.io.out;
    return report.value_or(DriveReport{});
  }
  std::string Record(const std::string& name) const { return t.Read("records/" + name); }
  void Write(const std::string& name, const std::string& bytes) const {
    t.Write("records/" + name, bytes);
  }
  bool Exists(const std::string& name) const { return fs::exists(t.dir.path() / "records" / name); }

  CliRig t;
  DriveJob job;
  int status = -1;
};

std::string Reads(const std::string& address) {
  std::string text = "\r";
  for (int n = 0; n < 64; ++n) text += address + "#" + Two(n) + "\r";
  return text;
}

std::string TableReads() {
  std::string text = "\r";
  for (int n = 0; n < 48; ++n) text += "#DTPT=" + Two(n) + "\r*DTPT\r";
  return text;
}

TEST(FleetDrive, TheFirstBackupSavesBothRecordsAsTheCommandsSaveThem) {
  JobRig r;
  const DriveReport report = r.Run(FleetCommand::kBackup);
  EXPECT_EQ(r.status, 0) << r.t.io.err;
  EXPECT_EQ(report.outcome, DriveOutcome::kSaved);
  EXPECT_EQ(report.name, "press3");
  EXPECT_EQ(report.serial, "1001");
  EXPECT_TRUE(report.changes.empty());
  EXPECT_EQ(r.Record("press3.prm"), DefaultParameterRecord("1001"));
  EXPECT_EQ(r.Record("press3.dtl"), DefaultTableRecord("1001"));
  EXPECT_FALSE(r.Exists("press3.prm.bak"));
  EXPECT_EQ(r.t.Sent(), Reads("") + TableReads());
  EXPECT_EQ(r.t.io.err, "");
  // One JSON document on a line of its own, for the run to collect.
  EXPECT_EQ(std::count(r.t.io.out.begin(), r.t.io.out.end(), '\n'), 1) << r.t.io.out;
}

TEST(FleetDrive, AnUnchangedDriveLeavesItsFilesAlone) {
  JobRig r;
  const std::string prm = "S0999\r\n#00=1\r\n" + DefaultParameterRecord("1001");
  r.Write("press3.prm", prm);
  r.Write("press3.dtl", DefaultTableRecord("1001"));
  const DriveReport report = r.Run(FleetCommand::kBackup);
  EXPECT_EQ(r.status, 0) << r.t.io.err;
  EXPECT_EQ(report.outcome, DriveOutcome::kUnchanged);
  EXPECT_EQ(r.Record("press3.prm"), prm);
  EXPECT_EQ(r.Record("press3.dtl"), DefaultTableRecord("1001"));
  EXPECT_FALSE(r.Exists("press3.prm.bak"));
  EXPECT_FALSE(r.Exists("press3.dtl.bak"));
}

TEST(FleetDrive, AChangedSetIsReplacedAndTheFileBeforeItKeptUnderItsOwnBackupName) {
  JobRig r;
  const sim::DriveValues values = sim::DriveValues::Defaults();
  const std::string forty = "#40=" + values.parameters[40];
  std::string prm = DefaultParameterRecord("1001");
  prm.replace(prm.find("#07=3000"), 8, "#07=2999");
  prm.replace(prm.find(forty), forty.size(), "#40=7");  // the drive's #40 is empty
  std::string dtl = DefaultTableRecord("1001");
  const std::size_t entry = dtl.find("*DTPT=", dtl.find("#DTPT=05"));
  dtl.insert(entry + 6, "1");
  r.Write("press3.prm", prm);
  r.Write("press3.dtl", dtl);
  r.t.rig.drive.values().parameters[40] = "";
  const DriveReport report = r.Run(FleetCommand::kBackup);
  EXPECT_EQ(r.status, 0) << r.t.io.err;
  EXPECT_EQ(report.outcome, DriveOutcome::kChanged);
  ASSERT_EQ(report.changes.size(), 3U);
  EXPECT_EQ(report.changes[0].number, 7);
  EXPECT_EQ(report.changes[0].name, "Max. speed");
  EXPECT_EQ(report.changes[0].before, "2999");
  EXPECT_EQ(report.changes[0].after, "3000");
  EXPECT_FALSE(report.changes[0].table);
  EXPECT_EQ(report.changes[1].number, 40);
  EXPECT_EQ(report.changes[1].before, "7");
  EXPECT_EQ(report.changes[1].after, "");
  EXPECT_TRUE(report.changes[2].table);
  EXPECT_EQ(report.changes[2].number, 5);
  EXPECT_EQ(report.changes[2].name, "");
  EXPECT_EQ(report.changes[2].before, "1" + values.table[5]);
  EXPECT_EQ(report.changes[2].after, values.table[5]);
  std::string now = DefaultParameterRecord("1001");
  now.replace(now.find(forty), forty.size(), "#40=");
  EXPECT_EQ(r.Record("press3.prm"), now);
  EXPECT_EQ(r.Record("press3.prm.bak"), prm);
  EXPECT_EQ(r.Record("press3.dtl"), DefaultTableRecord("1001"));
  EXPECT_EQ(r.Record("press3.dtl.bak"), dtl);
}

TEST(FleetDrive, ADiffComparesAndSavesNothing) {
  JobRig r;
  std::string prm = DefaultParameterRecord("1001");
  prm.replace(prm.find("#07=3000"), 8, "#07=2999");
  r.Write("press3.prm", prm);
  r.Write("press3.dtl", DefaultTableRecord("1001"));
  const DriveReport report = r.Run(FleetCommand::kDiff);
  EXPECT_EQ(r.status, 0) << r.t.io.err;
  EXPECT_EQ(report.outcome, DriveOutcome::kChanged);
  ASSERT_EQ(report.changes.size(), 1U);
  EXPECT_EQ(report.changes[0].number, 7);
  EXPECT_EQ(r.Record("press3.prm"), prm);
  EXPECT_FALSE(r.Exists("press3.prm.bak"));

  // Nothing to compare with: told before the drive is asked.
  JobRig none;
  none.job.drive.table = false;
  const DriveReport missing = none.Run(FleetCommand::kDiff);
  EXPECT_EQ(none.status, 6);
  EXPECT_EQ(missing.outcome, DriveOutcome::kFailed);
  EXPECT_EQ(missing.status, 6);
  EXPECT_EQ(missing.error, "no record S1001 in " + none.job.records +
                               "/press3.prm to compare with (fleet backup saves the first)");
  EXPECT_EQ(none.t.Sent(), "");
}

TEST(FleetDrive, WithoutTheTableOnlyTheParametersAndOnTheirAxis) {
  sim::DriveBus bus({"1", "2"}, sim::DriveValues::Defaults());
  JobRig r(&bus);
  r.job.drive.table = false;
  r.job.drive.axis = "2";
  const DriveReport report = r.Run(FleetCommand::kBackup);
  EXPECT_EQ(r.status, 0) << r.t.io.err;
  EXPECT_EQ(report.outcome, DriveOutcome::kSaved);
  EXPECT_EQ(report.axis, "2");
  EXPECT_EQ(r.t.Sent(), Reads("2:"));
  EXPECT_NE(r.Record("press3.prm").find("\r\n#33=2\r\n"), std::string::npos);
  EXPECT_FALSE(r.Exists("press3.dtl"));
}

TEST(FleetDrive, TheStatusItemsAsTheStatusCommandAsksThem) {
  JobRig r;
  const DriveReport report = r.Run(FleetCommand::kStatus);
  EXPECT_EQ(r.status, 0) << r.t.io.err;
  EXPECT_EQ(report.outcome, DriveOutcome::kRead);
  ASSERT_EQ(report.items.size(), 15U);
  EXPECT_EQ(report.items[0].name, "INST");
  EXPECT_EQ(report.items[0].answer, "0000000000010011");
  EXPECT_EQ(report.items[14].name, "MODE");
  EXPECT_EQ(report.items[14].answer, "POSITION");
  EXPECT_FALSE(r.Exists("press3.prm"));
}

// A failure is the report's, with the exit status the command would have ended with; the
// record files stay as they were.
TEST(FleetDrive, AFailureIsReportedAndTouchesNothing) {
  struct Case {
    std::string label;
    std::function<void(JobRig&)> set_up;
    int status;
    std::string error;  // the start of it; DIR is the records directory
    bool asked;         // whether the drive was asked at all
  };
  const std::string old = "S1001\r\n#00=1\r\n";
  const std::vector<Case> cases = {
      {"a silent drive",
       [](JobRig& r) {
         r.t.rig.drive.set_fault(sim::Fault::kSilent);
         r.job.answer_limit_seconds = 0.5;
       },
       4, "the drive did not answer parameter #00 (resolution) within 0.5 s", true},
      {"a record that is not whole", [&old](JobRig& r) { r.Write("press3.prm", old); }, 5,
       "cannot compare S1001 in DIR/press3.prm: it has no line for parameter #01", false},
      {"a backup's name taken by a directory",
       [](JobRig& r) {
         r.Write("press3.prm", DefaultParameterRecord("1001"));
         fs::create_directory(r.t.dir.path() / "records" / "press3.dtl.bak");
       },
       5, "cannot write DIR/press3.dtl.bak: ", false},
  };
  for (const Case& c : cases) {
    JobRig r;
    c.set_up(r);
    const std::string prm = r.Exists("press3.prm") ? r.Record("press3.prm") : "";
    const DriveReport report = r.Run(FleetCommand::kBackup);
    std::string error = c.error;
    if (const std::size_t dir = error.find("DIR"); dir != std::string::npos) {
      error.replace(dir, 3, r.job.records);
    }
    EXPECT_EQ(r.status, c.status) << c.label;
    EXPECT_EQ(report.outcome, DriveOutcome::kFailed) << c.label;
    EXPECT_EQ(report.status, c.status) << c.label;
    EXPECT_EQ(report.error.substr(0, error.size()), error) << c.label << ": " << report.error;
    EXPECT_EQ(r.t.Sent().empty(), !c.asked) << c.label;
    EXPECT_EQ(r.Exists("press3.prm") ? r.Record("press3.prm") : "", prm) << c.label;
    EXPECT_FALSE(r.Exists("press3.dtl")) << c.label;
    EXPECT_FALSE(r.Exists("press3.prm.bak")) << c.label;
  }
}

// The table's file cannot be written once the parameters' file is: the report says which one
// is saved.
TEST(FleetDrive, ASecondSaveThatFailsSaysTheFirstIsSaved) {
  JobRig r;
  const std::string dtl = r.job.records + "/press3.dtl";
  r.t.rig.files.fail_when = [&dtl](FileStep step, const std::string& path) {
    return step == FileStep::kRename && path == dtl;
  };
  const DriveReport report = r.Run(FleetCommand::kBackup);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(report.error.rfind("cannot write " + dtl + ": ", 0), 0U) << report.error;
  const std::string tail = "; " + r.job.records + "/press3.prm is saved";
  EXPECT_EQ(report.error.substr(report.error.size() - tail.size()), tail) << report.error;
  EXPECT_EQ(r.Record("press3.prm"), DefaultParameterRecord("1001"));
  EXPECT_FALSE(r.Exists("press3.dtl"));
}

}  // namespace
}  // namespace korax::testing
