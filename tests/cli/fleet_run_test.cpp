// fleet backup, diff and status over scripted drive jobs in virtual time: the inventory
// checked first, each drive's job and its command line, the lines (a port is its device), the
// records directory, the commit with the real git, the metrics file, the report as text and
// JSON, the exit status, and the progress on a terminal.
#include <gtest/gtest.h>

#include <map>

#include "cli/cli_rig.hpp"
#include "fleet/drive_reports.hpp"
#include "fleet/metrics_text.hpp"
#include "fleet/record_history.hpp"

namespace korax::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInventory =
    "records = \"records\"\n"
    "metrics = \"korax.prom\"\n"
    "git = true\n"
    "[[drive]]\nname = \"press3\"\nport = \"/dev/null\"\nbps = 9600\nserial = \"1001\"\n"
    "[[drive]]\nname = \"press4-x\"\nport = \"/dev/zero\"\naxis = \"1\"\nserial = \"1002\"\n"
    "[[drive]]\nname = \"press4-y\"\nport = \"DIR/zero\"\naxis = \"2\"\nserial = \"1003\"\n"
    "table = false\n";

// Every job reads its drive in a second and finds it unchanged.
void ReadsUnchanged(CliRig& t) {
  t.io.jobs.script = [](const std::vector<std::string>& args) {
    FakeDriveJobs::Script script;
    script.seconds = 1;
    script.end.output =
        DriveJson(DriveNamed(FakeDriveJobs::DriveOf(args), DriveOutcome::kUnchanged, 0)).dump();
    return script;
  };
}

// What each drive's job does, by the drive's name: how long it takes and what it tells; a
// job also writes the record files a backup of that outcome would leave.
struct Night {
  std::map<std::string, DriveReport> reports;
  std::map<std::string, double> seconds;
};

class FleetRun : public ::testing::Test {
 protected:
  FleetRun() {
    // A second name of /dev/zero: press4-y is on press4-x's line.
    fs::create_symlink("/dev/zero", t.dir.path() / "zero");
    std::string inventory = kInventory;
    inventory.replace(inventory.find("DIR"), 3, t.dir.path().string());
    t.Write("fleet.toml", inventory);
    records = (t.dir.path() / "records").string();
    t.io.jobs.script = [this](const std::vector<std::string>& args) {
      const std::string name = FakeDriveJobs::DriveOf(args);
      FakeDriveJobs::Script script;
      script.seconds = night.seconds.count(name) > 0 ? night.seconds[name] : 1.0;
      const DriveReport report = night.reports.count(name) > 0
                                     ? night.reports[name]
                                     : DriveNamed(name, DriveOutcome::kUnchanged, 0);
      script.end.output = DriveJson(report).dump() + "\n";
      script.end.status = report.status;
      if (report.outcome == DriveOutcome::kSaved || report.outcome == DriveOutcome::kChanged) {
        t.Write("records/" + name + ".prm", "S1\r\n#00=" + name + "\r\n");
      }
      return script;
    };
  }
  // The short id of the records' last commit.
  std::string Head() {
    std::string id = Git({"rev-parse", "--short", "HEAD"});
    if (!id.empty()) id.pop_back();
    return id;
  }
  std::string Git(std::vector<std::string> args) {
    const ProgramResult result =
        t.io.programs.Run({"git", std::move(args), records, GitEnvironment("test"), 30});
    EXPECT_EQ(result.status, 0) << result.errors;
    return result.output;
  }

  CliRig t;
  std::string records;
  Night night;
};

TEST_F(FleetRun, EachDriveByAJobOfItsOwnOnItsLine) {
  EXPECT_EQ(t.Run({"fleet", "backup", "fleet.toml"}), 0) << t.io.err;
  const std::string r = t.dir.path().string() + "/records";
  ASSERT_EQ(t.io.jobs.started.size(), 3U);
  EXPECT_EQ(t.io.jobs.started[0],
            (std::vector<std::string>{"--com1", "/dev/null", "--bps", "9600", "--timeout", "3",
                                      "--lock-wait", "5", "--", "fleet", "drive", "backup", r,
                                      "press3", "1001", "table"}));
  EXPECT_EQ(
      t.io.jobs.started[2],
      (std::vector<std::string>{"--com1", t.dir.path().string() + "/zero", "--bps", "1200",
                                "--axis", "2", "--timeout", "3", "--lock-wait", "5", "--", "fleet",
                                "drive", "backup", r, "press4-y", "1003", "no-table"}));
  // /dev/zero and the link to it are one line: its two drives in turn.
  EXPECT_EQ(t.io.jobs.log, (std::vector<std::string>{
                               "0.000 start press3",
                               "0.000 start press4-x",
                               "1.000 end press3 0",
                               "1.000 end press4-x 0",
                               "1.000 start press4-y",
                               "2.000 end press4-y 0",
                           }));
  EXPECT_TRUE(fs::is_directory(r));
  // The first run makes the directory a work tree, whose first commit keeps the backups out.
  EXPECT_EQ(t.io.out,
            "press3    unchanged\n"
            "press4-x  unchanged\n"
            "press4-y  unchanged\n"
            "3 drives in 2.0 s: 3 unchanged; committed " +
                Head() + "\n");
  EXPECT_EQ(Git({"log", "--format=%B", "--name-only"}),
            "korax fleet: the records' history begins\n\n\n.gitignore\n");
  EXPECT_EQ(t.io.err, "");
  // The next run has nothing to commit.
  t.io.out.clear();
  EXPECT_EQ(t.Run({"fleet", "backup", "fleet.toml"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out.substr(t.io.out.find("\n3 drives")),
            "\n3 drives in 2.0 s: 3 unchanged; nothing to commit\n");
}

TEST_F(FleetRun, TheLimitsGoToEveryJob) {
  night.seconds["press4-x"] = 30;
  EXPECT_EQ(t.Run({"fleet", "diff", "fleet.toml", "--drive-timeout", "20", "--timeout", "0.5"}), 7);
  EXPECT_EQ(t.io.jobs.started[0],
            (std::vector<std::string>{
                "--com1", "/dev/null", "--bps", "9600", "--timeout", "0.5", "--", "fleet", "drive",
                "diff", t.dir.path().string() + "/records", "press3", "1001", "table"}));
  EXPECT_NE(t.io.out.find("press4-x  failed     did not finish within 20 s (--drive-timeout)\n"),
            std::string::npos)
      << t.io.out;
  // A diff saves nothing: no records directory is made, nothing is committed.
  EXPECT_FALSE(fs::exists(t.dir.path() / "records"));
}

TEST_F(FleetRun, ABackupCommitsWhatChangedAndWritesTheMetrics) {
  night.reports["press3"] = ChangedSpindle();
  night.reports["press4-x"] = DriveNamed("x", DriveOutcome::kSaved, 0);
  DriveReport failed = DriveNamed("y", DriveOutcome::kFailed, 0);
  failed.status = 3;
  failed.error = "/dev/zero: in use by another program";
  night.reports["press4-y"] = failed;
  EXPECT_EQ(t.Run({"fleet", "backup", "fleet.toml"}), 7) << t.io.err;
  EXPECT_EQ(t.io.out,
            "press3    changed    #04 #07 #DTPT=12\n"
            "press4-x  saved      first backup\n"
            "press4-y  failed     /dev/zero: in use by another program\n"
            "3 drives in 2.0 s: 1 saved, 1 changed, 1 failed; committed " +
                Head() + "\n");
  EXPECT_EQ(Git({"log", "--format=%an <%ae>%n%B"}),
            "korax <korax@service-pc>\n"
            "korax fleet backup: 1 drive changed, 1 first backup\n\n"
            "press3: #04 current limit 300 -> 280\n"
            "press3: #07 Max. speed 3000 -> 3200\n"
            "press3: #DTPT=12 1500 -> 1600\n"
            "press4-x: first backup\n\n");
  EXPECT_EQ(Git({"ls-files"}), ".gitignore\npress3.prm\npress4-x.prm\n");

  const MetricsParse metrics = ParseMetricsText(t.Read("korax.prom"));
  ASSERT_EQ(metrics.error, "") << metrics.error_line;
  ASSERT_EQ(metrics.families.size(), 5U);
  EXPECT_EQ(metrics.families[0].name, "korax_drive_up");
  std::vector<double> up;
  for (const MetricSample& sample : metrics.families[0].samples) up.push_back(sample.value);
  EXPECT_EQ(up, (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(metrics.families[4].name, "korax_drive_table_entries_changed");
  ASSERT_EQ(metrics.families[4].samples.size(), 2U);
  EXPECT_EQ(metrics.families[4].samples[0].value, 1);
}

TEST_F(FleetRun, TheReportAsOneJsonDocument) {
  night.reports["press3"] = ChangedSpindle();
  EXPECT_EQ(t.Run({"fleet", "backup", "fleet.toml", "--json"}), 1) << t.io.err;
  const FleetJson document = FleetJson::parse(t.io.out);
  ASSERT_EQ(document["drives"].size(), 3U);
  const FleetJson& first = document["drives"][0];
  EXPECT_EQ(first["name"], "press3");
  EXPECT_EQ(first["port"], "/dev/null");
  EXPECT_EQ(first["serial"], "1001");
  EXPECT_EQ(first["outcome"], "changed");
  EXPECT_EQ(first["changes"].size(), 3U);
  EXPECT_EQ(first["seconds"], 1.0);
  EXPECT_EQ(document["drives"][2]["axis"], "2");
  const FleetJson& summary = document["summary"];
  EXPECT_EQ(summary["command"], "fleet backup");
  EXPECT_EQ(summary["changed"], 1);
  EXPECT_EQ(summary["unchanged"], 2);
  EXPECT_EQ(summary["status"], 1);
  EXPECT_TRUE(summary["git"]["commit"].is_string());
  EXPECT_EQ(summary["metrics"]["file"], t.dir.path().string() + "/korax.prom");
}

TEST_F(FleetRun, TheStatusOfEveryDriveAndItsMetricsApart) {
  DriveReport read = DriveNamed("x", DriveOutcome::kRead, 0);
  read.items = {{"INST", "0000000000010011"}, {"KENC", "125000"}};
  for (const char* name : {"press3", "press4-x", "press4-y"}) night.reports[name] = read;
  EXPECT_EQ(t.Run({"fleet", "status", "fleet.toml"}), 0) << t.io.err;
  EXPECT_EQ(t.io.out.rfind("press3    read\n"
                           "  INST  0000000000010011\n"
                           "  KENC  125000\n"
                           "press4-x  read\n",
                           0),
            0U)
      << t.io.out;
  EXPECT_FALSE(fs::exists(t.dir.path() / "korax.prom"));
  const MetricsParse metrics = ParseMetricsText(t.Read("korax-status.prom"));
  ASSERT_EQ(metrics.error, "");
  ASSERT_EQ(metrics.families.size(), 1U);
  EXPECT_EQ(metrics.families[0].samples.size(), 3U * 16);
}

TEST_F(FleetRun, ABadInventoryAsksNoDrive) {
  struct Case {
    std::string inventory;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"records = \"r\"\n[[drive]]\nname = \"a\"\nport = \"/dev/null\"\nserial = \"1\"\nbps = 1\n",
       "korax: fleet.toml:6: unknown bit rate 1 (1200, 4800 or 9600)\n"},
      // Two names of one device, no axes: one line that two drives would answer on.
      {"records = \"r\"\n[[drive]]\nname = \"a\"\nport = \"/dev/zero\"\nserial = \"1\"\n"
       "[[drive]]\nname = \"b\"\nport = \"DIR/zero\"\nserial = \"2\"\n",
       "korax: fleet.toml:4: drive 'a' shares /dev/zero with 'b' (line 6) but has no axis: drives "
       "on one line need one\n"},
  };
  for (const Case& c : cases) {
    CliRig bad;
    fs::create_symlink("/dev/zero", bad.dir.path() / "zero");
    std::string inventory = c.inventory;
    std::string err = c.err;
    for (std::string* text : {&inventory, &err}) {
      if (const std::size_t at = text->find("DIR"); at != std::string::npos) {
        text->replace(at, 3, bad.dir.path().string());
      }
    }
    bad.Write("fleet.toml", inventory);
    EXPECT_EQ(bad.Run({"fleet", "backup", "fleet.toml"}), 2);
    EXPECT_EQ(bad.io.err.substr(0, err.size()), err);
    EXPECT_EQ(bad.io.out, "");
    EXPECT_TRUE(bad.io.jobs.started.empty());
  }
  // A port that is not there tonight is that drive's failure, not the inventory's.
  CliRig t2;
  ReadsUnchanged(t2);
  t2.Write(
      "fleet.toml",
      "records = \"r\"\n[[drive]]\nname = \"a\"\nport = \"/dev/korax-gone\"\nserial = \"1\"\n");
  EXPECT_EQ(t2.Run({"fleet", "backup", "fleet.toml"}), 0) << t2.io.err;
  EXPECT_EQ(t2.io.jobs.started.size(), 1U);
}

TEST_F(FleetRun, ARecordsDirectoryThatCannotBeMadeIsToldAndTheDrivesStillAsked) {
  t.Write("records", "a file where the directory should be");
  EXPECT_EQ(t.Run({"fleet", "backup", "fleet.toml"}), 5);
  EXPECT_EQ(
      t.io.err.rfind(
          "korax: cannot make the records directory " + records + ": it is not a directory\n", 0),
      0U)
      << t.io.err;
  EXPECT_EQ(t.io.jobs.started.size(), 3U);
  EXPECT_NE(t.io.out.find("; not committed: "), std::string::npos) << t.io.out;

  // Missing directories above it are made too.
  CliRig deep;
  ReadsUnchanged(deep);
  deep.Write("fleet.toml",
             "records = \"var/lib/korax/records\"\n"
             "[[drive]]\nname = \"a\"\nport = \"/dev/null\"\nserial = \"1\"\n");
  EXPECT_EQ(deep.Run({"fleet", "backup", "fleet.toml"}), 0) << deep.io.err;
  EXPECT_TRUE(fs::is_directory(deep.dir.path() / "var/lib/korax/records"));
}

TEST_F(FleetRun, ProgressOnATerminalIsWipedAtTheEnd) {
  t.io.terminal = true;
  night.seconds["press3"] = 2.5;
  EXPECT_EQ(t.Run({"fleet", "backup", "fleet.toml"}), 0);
  EXPECT_EQ(t.io.err.rfind("\rfleet backup: 0 of 3 drives done, press3 running for 0 s\r", 0), 0U)
      << t.io.err;
  EXPECT_NE(t.io.err.find("\rfleet backup: 1 of 3 drives done, press3 running for 1 s"),
            std::string::npos)
      << t.io.err;
  EXPECT_NE(t.io.err.find("\rfleet backup: 2 of 3 drives done, press3 running for 2 s"),
            std::string::npos)
      << t.io.err;
  const std::string last = "fleet backup: 3 of 3 drives done";
  EXPECT_NE(t.io.err.find("\r" + last + " "), std::string::npos) << t.io.err;
  const std::string wiped = "\r" + std::string(last.size(), ' ') + "\r";
  EXPECT_EQ(t.io.err.substr(t.io.err.size() - wiped.size()), wiped) << t.io.err;
  // Not on a file or a pipe.
  CliRig plain;
  ReadsUnchanged(plain);
  plain.Write("fleet.toml", t.Read("fleet.toml"));
  EXPECT_EQ(plain.Run({"fleet", "backup", "fleet.toml"}), 0);
  EXPECT_EQ(plain.io.err, "");
}

}  // namespace
}  // namespace korax::testing
