// The fleet's metric families and their file.
#include "fleet/fleet_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "fleet/small_file.hpp"
#include "records/safe_file.hpp"
#include "status/status_items.hpp"

namespace korax {

namespace {

constexpr std::string_view kMetricsSuffix = ".prom";
constexpr std::string_view kLastSuccess = "korax_drive_last_success_timestamp_seconds";
// Far more than 200 drives' metrics; a larger file is not one of ours.
constexpr std::size_t kPreviousLimit = 8U << 20U;
// What node_exporter, running as a user of its own, must be able to read.
constexpr std::uint32_t kMetricsMode = 0644;

MetricFamily Family(std::string name, std::string help) {
  MetricFamily family;
  family.name = std::move(name);
  family.help = std::move(help);
  return family;
}

void Add(MetricFamily& family, const std::string& drive, double value) {
  family.samples.push_back({{{"drive", drive}}, value});
}

int ChangesOf(const DriveReport& drive, bool table) {
  return static_cast<int>(
      std::count_if(drive.changes.begin(), drive.changes.end(),
                    [table](const ValueChange& c) { return c.table == table; }));
}

bool ReadsTable(const Inventory& inventory, const std::string& name) {
  for (const FleetDrive& drive : inventory.drives) {
    if (drive.name == name) return drive.table;
  }
  return false;
}

std::vector<MetricFamily> StatusMetrics(const FleetReport& report) {
  MetricFamily bits = Family("korax_drive_status_bit",
                             "A bit of the drive's status register, as the drive answered it.");
  for (const DriveReport& drive : report.drives) {
    for (const StatusAnswer& item : drive.items) {
      if (!IsBitRegister(item.answer)) continue;
      for (std::size_t bit = 0; bit < kStatusBits; ++bit) {
        bits.samples.push_back(
            {{{"drive", drive.name}, {"item", item.name}, {"bit", std::to_string(bit)}},
             item.answer[kStatusBits - 1 - bit] == '1' ? 1.0 : 0.0});
      }
    }
  }
  return {std::move(bits)};
}

}  // namespace

std::string MetricsFileFor(const std::string& metrics, FleetCommand command) {
  if (command != FleetCommand::kStatus) return metrics;
  const std::string_view name = metrics;
  const bool ends = name.size() >= kMetricsSuffix.size() &&
                    name.substr(name.size() - kMetricsSuffix.size()) == kMetricsSuffix;
  const std::string stem(ends ? name.substr(0, name.size() - kMetricsSuffix.size()) : name);
  return stem + "-status" + std::string(kMetricsSuffix);
}

std::map<std::string, double> LastSuccesses(std::string_view previous) {
  std::map<std::string, double> last;
  const MetricsParse parsed = ParseMetricsText(previous);
  if (!parsed.error.empty()) return last;
  for (const MetricFamily& family : parsed.families) {
    if (family.name != kLastSuccess) continue;
    for (const MetricSample& sample : family.samples) {
      for (const MetricLabel& label : sample.labels) {
        if (label.name == "drive" && std::isfinite(sample.value)) last[label.value] = sample.value;
      }
    }
  }
  return last;
}

std::vector<MetricFamily> FleetMetrics(const FleetReport& report, const Inventory& inventory,
                                       const std::map<std::string, double>& last_successes,
                                       double now) {
  if (report.command == FleetCommand::kStatus) return StatusMetrics(report);
  MetricFamily up = Family("korax_drive_up",
                           "Whether the last fleet run read the drive (1) or "
                           "failed (0).");
  MetricFamily last = Family(std::string(kLastSuccess),
                             "When the drive was last read whole, in seconds since 1970.");
  MetricFamily seconds =
      Family("korax_drive_read_seconds", "How long the last fleet run spent on the drive.");
  MetricFamily parameters =
      Family("korax_drive_parameters_changed",
             "Parameters of the drive that differed from its saved record in the last run.");
  MetricFamily entries =
      Family("korax_drive_table_entries_changed",
             "Data-table entries of the drive that differed from its saved record in the last "
             "run.");
  const double whole_now = std::floor(now);
  for (const DriveReport& drive : report.drives) {
    const bool read = drive.outcome != DriveOutcome::kFailed;
    Add(up, drive.name, read ? 1 : 0);
    if (read) {
      Add(last, drive.name, whole_now);
    } else if (const auto kept = last_successes.find(drive.name); kept != last_successes.end()) {
      Add(last, drive.name, kept->second);
    }
    Add(seconds, drive.name, JsonSeconds(drive.seconds));
    if (!read) continue;
    Add(parameters, drive.name, ChangesOf(drive, false));
    if (ReadsTable(inventory, drive.name)) Add(entries, drive.name, ChangesOf(drive, true));
  }
  return {std::move(up), std::move(last), std::move(seconds), std::move(parameters),
          std::move(entries)};
}

SideOutcome WriteFleetMetrics(FileSystem& files, const std::string& path, const FleetReport& report,
                              const Inventory& inventory, double now) {
  SideOutcome outcome{true, false, path, {}};
  const std::string target = files.ResolveLinks(path);
  if (target.empty()) {
    outcome.error = path + " is a symbolic link that is not followed";
    return outcome;
  }
  std::string previous;
  ReadSmallFile(files, target, kPreviousLimit, previous);
  const std::string text =
      MetricsText(FleetMetrics(report, inventory, LastSuccesses(previous), now));

  // The file keeps the owner and mode it was given; a new one is readable by node_exporter.
  FileFacts like = files.Facts(target);
  if (like.kind != FileKind::kRegular) {
    like = FileFacts{};
    like.kind = FileKind::kRegular;
    like.mode = kMetricsMode;
    like.owner = like.group = kSameId;
  }
  SaveReport saving;
  SafeFile file(files, saving, target, like);
  if (file.Begin()) {
    file.writer().PutRaw(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    outcome.done = file.Commit();
  }
  if (!outcome.done) {
    outcome.error = "cannot write " + target + ": " + std::strerror(saving.error);
  }
  return outcome;
}

}  // namespace korax
