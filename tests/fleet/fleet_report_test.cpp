// A fleet run's report: the drives' lines and the summary, the JSON document and a drive's
// JSON read back, the exit status, the commit message.
#include "fleet/fleet_report.hpp"

#include <gtest/gtest.h>

#include "fleet/drive_reports.hpp"

namespace korax {
namespace {

using testing::DriveNamed;

// Four drives, one of each outcome of a backup.
FleetReport Night() {
  FleetReport report;
  DriveReport changed = testing::ChangedSpindle();
  changed.changes[2].after = "";  // an entry the drive answers empty
  DriveReport same = DriveNamed("press4-x", DriveOutcome::kUnchanged, 1.29);
  same.axis = "1";
  same.port = "/dev/ttyUSB1";
  DriveReport first = DriveNamed("press5", DriveOutcome::kSaved, 1.4);
  first.serial = "";
  DriveReport failed = DriveNamed("press6", DriveOutcome::kFailed, 3.0);
  failed.status = 4;
  failed.error = "the drive did not answer parameter #23 (Jog speed) within 3 s";
  report.drives = {changed, same, first, failed};
  report.seconds = 4.61;
  report.history = {true, true, "3f2a1b0", ""};
  report.metrics = {true, true, "/var/lib/korax/korax.prom", ""};
  return report;
}

TEST(FleetReport, ALinePerDriveAndTheSummaryLast) {
  EXPECT_EQ(FleetText(Night()),
            "press3-spindle  changed    #04 #07 #DTPT=12\n"
            "press4-x        unchanged\n"
            "press5          saved      first backup\n"
            "press6          failed     the drive did not answer parameter #23 (Jog speed) within "
            "3 s\n"
            "4 drives in 4.6 s: 1 saved, 1 unchanged, 1 changed, 1 failed; committed 3f2a1b0\n");
}

TEST(FleetReport, TheSummarySaysWhatHappenedToTheHistoryAndTheMetrics) {
  struct Case {
    SideOutcome history, metrics;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{true, true, "", ""}, {}, "; nothing to commit"},
      {{true, false, "", "git commit: fatal: unable to write new index file"},
       {true, true, "/m.prom", ""},
       "; not committed: git commit: fatal: unable to write new index file"},
      {{},
       {true, false, "/m.prom", "cannot make a file in /m"},
       "; metrics not written: cannot make a file in /m"},
      {{true, false, "", "git: \x1b]0;owned\x07"}, {}, "; not committed: git: \\x1b]0;owned\\x07"},
  };
  for (const Case& c : cases) {
    FleetReport report;
    report.drives = {DriveNamed("a", DriveOutcome::kUnchanged, 1)};
    report.seconds = 1.04;
    report.history = c.history;
    report.metrics = c.metrics;
    EXPECT_EQ(FleetSummary(report), "1 drive in 1.0 s: 1 unchanged" + c.tail);
  }
}

TEST(FleetReport, AStatusRunShowsEachDrivesAnswers) {
  FleetReport report;
  report.command = FleetCommand::kStatus;
  DriveReport read = DriveNamed("press3", DriveOutcome::kRead, 0.4);
  read.items = {{"INST", "0000000000010011"}, {"MODE", "POSITION"}};
  DriveReport failed = DriveNamed("press4", DriveOutcome::kFailed, 3);
  failed.status = 3;
  failed.error = "cannot use /dev/ttyUSB0: no such device";
  report.drives = {read, failed};
  report.seconds = 3.0;
  EXPECT_EQ(FleetText(report),
            "press3  read\n"
            "  INST  0000000000010011\n"
            "  MODE  POSITION\n"
            "press4  failed     cannot use /dev/ttyUSB0: no such device\n"
            "2 drives in 3.0 s: 1 failed, 1 read\n");
  EXPECT_EQ(FleetExitStatus(report), 7);
  EXPECT_EQ(FleetDocument(report)["summary"].dump(),
            R"({"command":"fleet status","drives":2,"failed":1,"read":1,"status":7,)"
            R"("seconds":3.0,"git":null,"metrics":null})");
}

TEST(FleetReport, TheJsonDocument) {
  EXPECT_EQ(FleetDocument(Night()).dump(2), R"({
  "drives": [
    {
      "name": "press3-spindle",
      "port": "/dev/ttyUSB0",
      "axis": null,
      "serial": "1001",
      "outcome": "changed",
      "status": 0,
      "error": null,
      "changes": [
        {
          "table": false,
          "number": 4,
          "name": "current limit",
          "before": "300",
          "after": "280"
        },
        {
          "table": false,
          "number": 7,
          "name": "Max. speed",
          "before": "3000",
          "after": "3200"
        },
        {
          "table": true,
          "number": 12,
          "name": "",
          "before": "1500",
          "after": ""
        }
      ],
      "seconds": 1.313
    },
    {
      "name": "press4-x",
      "port": "/dev/ttyUSB1",
      "axis": "1",
      "serial": "1001",
      "outcome": "unchanged",
      "status": 0,
      "error": null,
      "changes": [],
      "seconds": 1.29
    },
    {
      "name": "press5",
      "port": "/dev/ttyUSB0",
      "axis": null,
      "serial": "",
      "outcome": "saved",
      "status": 0,
      "error": null,
      "changes": [],
      "seconds": 1.4
    },
    {
      "name": "press6",
      "port": "/dev/ttyUSB0",
      "axis": null,
      "serial": "1001",
      "outcome": "failed",
      "status": 4,
      "error": "the drive did not answer parameter #23 (Jog speed) within 3 s",
      "changes": [],
      "seconds": 3.0
    }
  ],
  "summary": {
    "command": "fleet backup",
    "drives": 4,
    "saved": 1,
    "unchanged": 1,
    "changed": 1,
    "failed": 1,
    "status": 7,
    "seconds": 4.61,
    "git": {
      "commit": "3f2a1b0",
      "error": null
    },
    "metrics": {
      "file": "/var/lib/korax/korax.prom",
      "error": null
    }
  }
})");
}

TEST(FleetReport, ADrivesJsonReadsBackAsItWas) {
  FleetReport report = Night();
  DriveReport status = DriveNamed("press7", DriveOutcome::kRead, 0.5);
  status.items = {{"INST", "0000000000010011"}, {"KENC", "-12"}};
  report.drives.push_back(status);
  for (const DriveReport& drive : report.drives) {
    std::string why;
    const std::optional<DriveReport> back = DriveFromText(DriveJson(drive).dump(), &why);
    ASSERT_TRUE(back.has_value()) << why;
    EXPECT_EQ(DriveJson(*back), DriveJson(drive)) << drive.name;
    EXPECT_EQ(back->axis, drive.axis);
    EXPECT_EQ(back->error, drive.error);
  }
}

TEST(FleetReport, AHalfOrWrongDriveDocumentIsRefusedWithItsReason) {
  const std::string good = DriveJson(Night().drives[0]).dump();
  struct Case {
    std::string text;
    std::string why;
  };
  const std::vector<Case> cases = {
      {good.substr(0, good.size() / 2), "not a JSON document"},
      {"[1, 2]", "the document is not an object"},
      {R"({"name": "a"})", "'port' is missing"},
      {R"({"name": "a", "port": "/p", "axis": null, "serial": "1", "outcome": "lost",
          "status": 0, "error": null, "changes": [], "seconds": 1})",
       "unknown outcome 'lost'"},
      {R"({"name": "a", "port": "/p", "axis": 2, "serial": "1", "outcome": "saved",
          "status": 0, "error": null, "changes": [], "seconds": 1})",
       "'axis' is not a string"},
      {R"({"name": "a", "port": "/p", "axis": null, "serial": "1", "outcome": "saved",
          "status": "0", "error": null, "changes": [], "seconds": 1})",
       "'status' is not a number"},
      {R"({"name": "a", "port": "/p", "axis": null, "serial": "1", "outcome": "changed",
          "status": 0, "error": null, "changes": [{"table": 1}], "seconds": 1})",
       "'table' is not true or false"},
      {R"({"name": "a", "port": "/p", "axis": null, "serial": "1", "outcome": "changed",
          "status": 0, "error": null, "changes": {}, "seconds": 1})",
       "'changes' is not a list"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(DriveFromText(c.text, &why).has_value()) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(FleetReport, TheExitStatus) {
  struct Case {
    std::vector<DriveOutcome> outcomes;
    bool history_failed;
    int status;
  };
  using O = DriveOutcome;
  const std::vector<Case> cases = {
      {{O::kUnchanged, O::kUnchanged}, false, 0},
      {{O::kUnchanged, O::kChanged}, false, 1},
      {{O::kSaved}, false, 1},  // a first backup is news too
      {{O::kUnchanged, O::kFailed, O::kChanged}, false, 7},
      {{O::kUnchanged}, true, 5},  // the records are saved, their history is not
      {{O::kChanged}, true, 5},
      {{O::kFailed}, true, 7},
      {{O::kRead, O::kRead}, false, 0},
  };
  for (const Case& c : cases) {
    FleetReport report;
    for (const DriveOutcome outcome : c.outcomes)
      report.drives.push_back(DriveNamed("d", outcome, 1));
    report.history = {true, !c.history_failed, "", c.history_failed ? "git: failed" : ""};
    EXPECT_EQ(FleetExitStatus(report), c.status) << c.status;
  }
  FleetReport metrics_failed;
  metrics_failed.drives = {DriveNamed("d", O::kUnchanged, 1)};
  metrics_failed.metrics = {true, false, "/m.prom", "cannot write /m.prom"};
  EXPECT_EQ(FleetExitStatus(metrics_failed), 5);
}

TEST(FleetReport, TheCommitMessageListsEachChange) {
  EXPECT_EQ(CommitMessage(Night()),
            "korax fleet backup: 1 drive changed, 1 first backup\n"
            "\n"
            "press3-spindle: #04 current limit 300 -> 280\n"
            "press3-spindle: #07 Max. speed 3000 -> 3200\n"
            "press3-spindle: #DTPT=12 1500 -> \"\"\n"
            "press5: first backup\n");
  FleetReport quiet;
  quiet.drives = {DriveNamed("a", DriveOutcome::kUnchanged, 1),
                  DriveNamed("b", DriveOutcome::kFailed, 1)};
  EXPECT_EQ(CommitMessage(quiet), "");
  DriveReport unnamed = DriveNamed("b", DriveOutcome::kChanged, 1);
  EXPECT_EQ(ChangeLine(unnamed, {false, 40, "", "", "12"}), "b: #40 \"\" -> 12");
}

}  // namespace
}  // namespace korax
