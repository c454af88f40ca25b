// A fleet run's drive jobs in virtual time: the lines at the same time, a line's drives in
// turn, each within its limit (asked to stop, killed, given up), a job that cannot start or
// dies, the report each job tells or the one its end tells, and the progress as it goes.
#include "fleet/drive_schedule.hpp"

#include <gtest/gtest.h>

#include "fleet/drive_reports.hpp"
#include "support/fake_drive_jobs.hpp"

namespace korax {
namespace {

using testing::DriveNamed;
using testing::FakeDriveJobs;

ScheduledDrive Drive(const std::string& name, const std::string& line) {
  ScheduledDrive drive;
  drive.line = line;
  drive.args = {"--com1", line, "--", "fleet", "drive", "backup", "/r", name, "1001", "table"};
  drive.base.name = name;
  drive.base.port = line;
  drive.base.serial = "1001";
  return drive;
}

// What a job that read its drive writes: its report, as the job's JSON.
std::string Told(DriveReport report) { return DriveJson(report).dump() + "\n"; }

class DriveSchedule : public ::testing::Test {
 protected:
  ScheduleResult Run(const std::vector<ScheduledDrive>& drives) {
    return RunDriveJobs(
        drives, jobs, [this] { return time.now_ns(); }, limits,
        [this](const ScheduleProgress& p) {
          told_ns.push_back(time.now_ns());
          progress.push_back(std::to_string(time.now_ns() / 1'000'000) + " ms " +
                             ScheduleProgressText("backup", p));
        });
  }
  // A job that reads its drive for `seconds` and tells it unchanged.
  static FakeDriveJobs::Script Reads(double seconds, const std::string& name) {
    FakeDriveJobs::Script script;
    script.seconds = seconds;
    script.end.output = Told(DriveNamed(name, DriveOutcome::kUnchanged, seconds));
    return script;
  }

  testing::VirtualTime time;
  FakeDriveJobs jobs{time};
  ScheduleLimits limits;
  std::vector<std::string> progress;
  std::vector<std::int64_t> told_ns;
};

TEST_F(DriveSchedule, LinesAtTheSameTimeAndTheDrivesOfALineInTurn) {
  jobs.script = [](const std::vector<std::string>& args) {
    const std::string name = FakeDriveJobs::DriveOf(args);
    return Reads(name == "press4-x" ? 1.5 : 1.0, name);
  };
  const ScheduleResult result =
      Run({Drive("press3", "/dev/ttyUSB0"), Drive("press4-x", "/dev/ttyUSB1"),
           Drive("press4-y", "/dev/ttyUSB1"), Drive("press5", "/dev/ttyS0")});
  EXPECT_EQ(jobs.log, (std::vector<std::string>{
                          "0.000 start press3",
                          "0.000 start press4-x",
                          "0.000 start press5",
                          "1.000 end press3 0",
                          "1.000 end press5 0",
                          "1.500 end press4-x 0",
                          "1.500 start press4-y",
                          "2.500 end press4-y 0",
                      }));
  ASSERT_EQ(result.drives.size(), 4U);
  for (const DriveReport& drive : result.drives) {
    EXPECT_EQ(drive.outcome, DriveOutcome::kUnchanged) << drive.name;
  }
  // In the order given, each with the time the run measured, and the line it was given.
  EXPECT_EQ(result.drives[2].name, "press4-y");
  EXPECT_EQ(result.drives[2].port, "/dev/ttyUSB1");
  EXPECT_DOUBLE_EQ(result.drives[2].seconds, 1.0);
  EXPECT_DOUBLE_EQ(result.drives[1].seconds, 1.5);
  EXPECT_TRUE(result.notes.empty());
  EXPECT_EQ(progress, (std::vector<std::string>{
                          "0 ms fleet backup: 0 of 4 drives done, press3 running for 0 s",
                          "1000 ms fleet backup: 2 of 4 drives done, press4-x running for 1 s",
                          "1500 ms fleet backup: 3 of 4 drives done, press4-y running for 0 s",
                          "2500 ms fleet backup: 4 of 4 drives done",
                      }));
}

TEST_F(DriveSchedule, ADriveOutOfTimeIsStoppedThenKilledThenGivenUpOn) {
  limits.drive_seconds = 20;
  jobs.script = [](const std::vector<std::string>& args) {
    const std::string name = FakeDriveJobs::DriveOf(args);
    FakeDriveJobs::Script script = Reads(name == "quick" ? 1 : 600, name);
    script.ignores_stop = name != "slow";
    script.ignores_kill = name == "stuck";
    return script;
  };
  const ScheduleResult result =
      Run({Drive("slow", "/dev/ttyUSB0"), Drive("deaf", "/dev/ttyUSB1"),
           Drive("stuck", "/dev/ttyUSB2"), Drive("quick", "/dev/ttyUSB2")});
  EXPECT_EQ(jobs.log, (std::vector<std::string>{
                          "0.000 start slow",
                          "0.000 start deaf",
                          "0.000 start stuck",
                          "20.000 stop slow",
                          "20.000 stop deaf",
                          "20.000 stop stuck",
                          "20.100 end slow 143",
                          "22.000 kill deaf",
                          "22.000 kill stuck",
                          "22.000 end deaf 9",
                          // The line is free once its drive's korax is given up on.
                          "27.000 start quick",
                          "28.000 end quick 0",
                      }));
  const std::string limit = "did not finish within 20 s (--drive-timeout)";
  EXPECT_EQ(result.drives[0].error, limit);
  EXPECT_EQ(result.drives[0].status, 4);
  EXPECT_DOUBLE_EQ(result.drives[0].seconds, 20.1);
  EXPECT_EQ(result.drives[1].error, limit);
  EXPECT_EQ(result.drives[2].error, limit + ", and its korax did not end when killed");
  EXPECT_DOUBLE_EQ(result.drives[2].seconds, 27);
  EXPECT_EQ(result.drives[3].outcome, DriveOutcome::kUnchanged);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(result.drives[i].outcome, DriveOutcome::kFailed);
  // No more than a second between the progress lines while a drive runs.
  for (std::size_t i = 1; i < told_ns.size(); ++i) {
    EXPECT_LE(told_ns[i] - told_ns[i - 1], 1'000'000'000) << progress[i];
  }
  EXPECT_EQ(progress[20], "20000 ms fleet backup: 0 of 4 drives done, slow running for 20 s");
  EXPECT_EQ(progress.back(), "28000 ms fleet backup: 4 of 4 drives done");
}

TEST_F(DriveSchedule, AJobThatCannotStartFailsItsDriveAndTheNextOnItsLineGoesOn) {
  jobs.script = [](const std::vector<std::string>& args) {
    const std::string name = FakeDriveJobs::DriveOf(args);
    FakeDriveJobs::Script script = Reads(1, name);
    script.fails_to_start = name == "first";
    return script;
  };
  const ScheduleResult result =
      Run({Drive("first", "/dev/ttyUSB0"), Drive("second", "/dev/ttyUSB0")});
  EXPECT_EQ(jobs.log, (std::vector<std::string>{"0.000 cannot start first", "0.000 start second",
                                                "1.000 end second 0"}));
  EXPECT_EQ(result.drives[0].outcome, DriveOutcome::kFailed);
  EXPECT_EQ(result.drives[0].status, 70);
  EXPECT_EQ(result.drives[0].error, "cannot start korax: Resource temporarily unavailable");
  EXPECT_EQ(result.drives[1].outcome, DriveOutcome::kUnchanged);
}

// What a job's end tells when its report is not whole, and what its warnings become.
TEST(JobReport, AJobsOwnReportOrWhatItsEndTells) {
  const ScheduledDrive drive = Drive("press3", "/dev/ttyUSB0");
  const ScheduleLimits limits;
  DriveReport told = testing::ChangedSpindle();
  told.name = "someone else";  // the run knows its drives
  struct Case {
    std::string label;
    JobEnd end;
    bool stopped;
    DriveOutcome outcome;
    int status;
    std::string error;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"its report", {0, true, 0, Told(told), ""}, false, DriveOutcome::kChanged, 0, "", true},
      {"its report of a failure",
       {0, true, 3, Told([] {
          DriveReport failed = DriveNamed("x", DriveOutcome::kFailed, 0.1);
          failed.status = 3;
          failed.error = "/dev/ttyUSB0: in use by another program";
          return failed;
        }()),
        ""},
       false,
       DriveOutcome::kFailed,
       3,
       "/dev/ttyUSB0: in use by another program",
       true},
      {"a report told whole just before its stop",
       {0, true, 0, Told(told), ""},
       true,
       DriveOutcome::kChanged,
       0,
       "",
       true},
      {"stopped at its limit",
       {0, true, 143, "", "korax: stopped by SIGTERM\n"},
       true,
       DriveOutcome::kFailed,
       4,
       "did not finish within 60 s (--drive-timeout)",
       false},
      {"a crash",
       {0, false, 11, "{\"name\": \"pr", ""},
       false,
       DriveOutcome::kFailed,
       139,
       "its korax was ended by signal 11 before it told what it found",
       false},
      {"an end before the drive (out of memory)",
       {0, true, 71, "", "korax: out of memory\n"},
       false,
       DriveOutcome::kFailed,
       71,
       "out of memory",
       false},
      {"a report that is none",
       {0, true, 0, "[1, 2]\n", ""},
       false,
       DriveOutcome::kFailed,
       70,
       "its report could not be read: the document is not an object",
       false},
      {"nothing at all",
       {0, true, 0, "", ""},
       false,
       DriveOutcome::kFailed,
       70,
       "its korax ended with exit status 0 and told nothing of the drive",
       false},
  };
  for (const Case& c : cases) {
    bool whole = !c.whole;
    const DriveReport report = ReportOfJob(drive, c.end, c.stopped, limits, &whole);
    EXPECT_EQ(report.outcome, c.outcome) << c.label;
    EXPECT_EQ(report.status, c.status) << c.label;
    EXPECT_EQ(report.error, c.error) << c.label;
    EXPECT_EQ(whole, c.whole) << c.label;
    EXPECT_EQ(report.name, "press3") << c.label;
    EXPECT_EQ(report.port, "/dev/ttyUSB0") << c.label;
  }
}

TEST_F(DriveSchedule, AWholeReportsWarningsBecomeNotesOfTheDrive) {
  jobs.script = [](const std::vector<std::string>& args) {
    FakeDriveJobs::Script script = Reads(1, FakeDriveJobs::DriveOf(args));
    script.end.errors =
        "korax: warning: the directory /r could not be synced (input/output error): the record "
        "is saved, but a crash of the system may still lose it\n";
    return script;
  };
  const ScheduleResult result = Run({Drive("press3", "/dev/ttyUSB0")});
  EXPECT_EQ(result.notes,
            (std::vector<std::string>{"press3: warning: the directory /r could not be synced "
                                      "(input/output error): the record is saved, but a crash "
                                      "of the system may still lose it"}));
}

}  // namespace
}  // namespace korax
