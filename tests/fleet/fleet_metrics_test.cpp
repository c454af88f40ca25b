// The fleet's metrics file as node_exporter reads it: parsed by the format's rules, each metric
// with its samples; the last success of a drive that failed kept from the file before; the file
// replaced whole, readable by node_exporter, or left as it was.
#include "fleet/fleet_metrics.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "fleet/drive_reports.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

constexpr double kNow = 1797728400.75;  // 2026-12-20 01:00:00.75 UTC

using testing::DriveNamed;

FleetReport Night() {
  FleetReport report;
  const DriveReport changed = testing::ChangedSpindle();
  DriveReport params_only = DriveNamed("press4-y", DriveOutcome::kUnchanged, 0.9);
  DriveReport failed = DriveNamed("press6", DriveOutcome::kFailed, 3.0);
  failed.status = 4;
  report.drives = {changed, params_only, failed};
  return report;
}

Inventory NightInventory() {
  Inventory inventory;
  for (const char* name : {"press3-spindle", "press4-y", "press6"}) {
    FleetDrive& drive = inventory.drives.emplace_back();
    drive.name = name;
  }
  inventory.drives[1].table = false;
  return inventory;
}

// metric -> drive -> value, after the text was read by the format's rules.
using Samples = std::map<std::string, std::map<std::string, double>>;

Samples Read(const std::string& text) {
  const MetricsParse parsed = ParseMetricsText(text);
  EXPECT_EQ(parsed.error, "") << "line " << parsed.error_line << " of\n" << text;
  Samples samples;
  for (const MetricFamily& family : parsed.families) {
    EXPECT_EQ(family.type, "gauge") << family.name;
    EXPECT_FALSE(family.help.empty()) << family.name;
    for (const MetricSample& sample : family.samples) {
      EXPECT_EQ(sample.labels.size(), 1U) << family.name;
      samples[family.name][sample.labels.at(0).value] = sample.value;
    }
  }
  return samples;
}

TEST(FleetMetrics, EachDrivesHealthAsTheCollectorReadsIt) {
  const std::string text =
      MetricsText(FleetMetrics(Night(), NightInventory(), {{"press6", 1797642000}}, kNow));
  const Samples samples = Read(text);
  EXPECT_EQ(
      samples,
      (Samples{
          {"korax_drive_up", {{"press3-spindle", 1}, {"press4-y", 1}, {"press6", 0}}},
          // Read now, or when the file before last saw it read.
          {"korax_drive_last_success_timestamp_seconds",
           {{"press3-spindle", 1797728400}, {"press4-y", 1797728400}, {"press6", 1797642000}}},
          {"korax_drive_read_seconds",
           {{"press3-spindle", 1.313}, {"press4-y", 0.9}, {"press6", 3}}},
          // Nothing is known of what changed on a drive not read.
          {"korax_drive_parameters_changed", {{"press3-spindle", 2}, {"press4-y", 0}}},
          // Nor of a table that is not read.
          {"korax_drive_table_entries_changed", {{"press3-spindle", 1}}},
      }));
  // Their order as written: HELP and TYPE, then each drive in the inventory's order.
  EXPECT_EQ(text.substr(0, text.find("# HELP korax_drive_last")),
            "# HELP korax_drive_up Whether the last fleet run read the drive (1) or failed (0).\n"
            "# TYPE korax_drive_up gauge\n"
            "korax_drive_up{drive=\"press3-spindle\"} 1\n"
            "korax_drive_up{drive=\"press4-y\"} 1\n"
            "korax_drive_up{drive=\"press6\"} 0\n");
}

TEST(FleetMetrics, ADriveNeverReadHasNoLastSuccess) {
  const Samples samples = Read(MetricsText(FleetMetrics(Night(), NightInventory(), {}, kNow)));
  EXPECT_EQ(samples.at("korax_drive_last_success_timestamp_seconds").count("press6"), 0U);
}

TEST(FleetMetrics, TheLastSuccessesOfTheFileBefore) {
  EXPECT_EQ(LastSuccesses("# TYPE korax_drive_last_success_timestamp_seconds gauge\n"
                          "korax_drive_last_success_timestamp_seconds{drive=\"a\"} 100\n"
                          "korax_drive_last_success_timestamp_seconds{drive=\"b.c\"} 2e2\n"
                          "korax_drive_up{drive=\"z\"} 1\n"),
            (std::map<std::string, double>{{"a", 100}, {"b.c", 200}}));
  // A file against the format's rules (half written by hand, say) gives nothing.
  EXPECT_TRUE(LastSuccesses("korax_drive_last_success_timestamp_seconds{drive=\"a\"} 1").empty());
  EXPECT_TRUE(LastSuccesses("").empty());
}

TEST(FleetMetrics, AStatusRunGivesEachBitOfEachRegister) {
  FleetReport report;
  report.command = FleetCommand::kStatus;
  DriveReport read = DriveNamed("press3", DriveOutcome::kRead, 0.4);
  read.items = {{"INST", "0000000000010011"}, {"ALST", "01"}, {"MODE", "POSITION"}};
  report.drives = {read, DriveNamed("press4", DriveOutcome::kFailed, 3)};
  const MetricsParse parsed =
      ParseMetricsText(MetricsText(FleetMetrics(report, NightInventory(), {}, kNow)));
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.families.size(), 1U);
  const MetricFamily& bits = parsed.families[0];
  EXPECT_EQ(bits.name, "korax_drive_status_bit");
  ASSERT_EQ(bits.samples.size(), 16U);  // INST alone is a register of sixteen bits
  std::string ones;
  for (const MetricSample& sample : bits.samples) {
    ASSERT_EQ(sample.labels.size(), 3U);
    EXPECT_EQ(sample.labels[0].value, "press3");
    EXPECT_EQ(sample.labels[1].value, "INST");
    if (sample.value == 1) ones += sample.labels[2].value + " ";
  }
  EXPECT_EQ(ones, "0 1 4 ");
  EXPECT_EQ(MetricsFileFor("/var/lib/korax/korax.prom", FleetCommand::kStatus),
            "/var/lib/korax/korax-status.prom");
  EXPECT_EQ(MetricsFileFor("/var/lib/korax/korax.prom", FleetCommand::kDiff),
            "/var/lib/korax/korax.prom");
}

TEST(FleetMetrics, TheFileIsReplacedWholeAndKeepsWhatAFailedDriveHadBefore) {
  testing::ScratchDir dir("korax-metrics");
  testing::FakeFileSystem files;
  const std::string path = dir.Path("korax.prom");
  FleetReport night = Night();
  night.drives[2].outcome = DriveOutcome::kUnchanged;  // press6 is read the first night
  const SideOutcome first = WriteFleetMetrics(files, path, night, NightInventory(), kNow);
  EXPECT_TRUE(first.done) << first.error;
  EXPECT_EQ(first.what, path);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644U) << "node_exporter runs as a user of its own";
  // The next night press6 fails: its last success stays the first night's.
  const SideOutcome second =
      WriteFleetMetrics(files, path, Night(), NightInventory(), kNow + 86400);
  EXPECT_TRUE(second.done) << second.error;
  const Samples samples = Read(dir.Read("korax.prom"));
  EXPECT_EQ(samples.at("korax_drive_last_success_timestamp_seconds"),
            (std::map<std::string, double>{
                {"press3-spindle", 1797814800}, {"press4-y", 1797814800}, {"press6", 1797728400}}));
  // Only the file itself is left in the directory.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1U);
}

TEST(FleetMetrics, AFileThatCannotBeReplacedIsLeftAsItWasAndSaysWhy) {
  testing::ScratchDir dir("korax-metrics");
  testing::FakeFileSystem files;
  const std::string path = dir.Write("korax.prom", "# the metrics before\n");
  chmod(path.c_str(), 0640);
  for (const testing::FileStep step :
       {testing::FileStep::kCreateTemporary, testing::FileStep::kWrite, testing::FileStep::kSync,
        testing::FileStep::kRename}) {
    files.fail_when = [step](testing::FileStep at, const std::string&) { return at == step; };
    const SideOutcome outcome = WriteFleetMetrics(files, path, Night(), NightInventory(), kNow);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.error, "cannot write " + path + ": Input/output error");
    EXPECT_EQ(dir.Read("korax.prom"), "# the metrics before\n");
  }
  files.fail_when = nullptr;
  EXPECT_TRUE(WriteFleetMetrics(files, path, Night(), NightInventory(), kNow).done);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640U) << "a file the admin gave a mode keeps it";
  const SideOutcome missing =
      WriteFleetMetrics(files, dir.Path("no/such/korax.prom"), Night(), NightInventory(), kNow);
  EXPECT_EQ(missing.error,
            "cannot write " + dir.Path("no/such/korax.prom") + ": No such file or directory");
}

}  // namespace
}  // namespace korax
