// The run's report as text and JSON, its exit status, and its commit message.
#include "fleet/fleet_report.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "text/outside_text.hpp"

namespace korax {

namespace {

// The outcomes in the order the summary counts them.
constexpr std::array<DriveOutcome, 5> kCounted = {DriveOutcome::kSaved, DriveOutcome::kUnchanged,
                                                  DriveOutcome::kChanged, DriveOutcome::kFailed,
                                                  DriveOutcome::kRead};
constexpr std::size_t kOutcomeColumn = 9;  // "unchanged"

int Count(const FleetReport& report, DriveOutcome outcome) {
  return static_cast<int>(
      std::count_if(report.drives.begin(), report.drives.end(),
                    [outcome](const DriveReport& drive) { return drive.outcome == outcome; }));
}

// The outcomes a run of this command can have.
bool Counts(FleetCommand command, DriveOutcome outcome) {
  if (outcome == DriveOutcome::kFailed) return true;
  return (command == FleetCommand::kStatus) == (outcome == DriveOutcome::kRead);
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string OneDecimal(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", seconds);
  return text.data();
}

std::string Shown(const std::string& value) { return value.empty() ? "\"\"" : value; }

std::string Detail(const DriveReport& drive) {
  switch (drive.outcome) {
    case DriveOutcome::kChanged: {
      std::string labels;
      for (const ValueChange& change : drive.changes) {
        if (!labels.empty()) labels += ' ';
        labels += ChangeLabel(change);
      }
      return labels;
    }
    case DriveOutcome::kSaved:
      return "first backup";
    case DriveOutcome::kFailed:
      return TerminalSafe(drive.error);
    case DriveOutcome::kUnchanged:
    case DriveOutcome::kRead:
      break;
  }
  return {};
}

FleetJson SideJson(const SideOutcome& side, const char* what) {
  if (!side.asked) return nullptr;
  return FleetJson{{what, side.what.empty() ? FleetJson(nullptr) : FleetJson(side.what)},
                   {"error", side.done ? FleetJson(nullptr) : FleetJson(side.error)}};
}

}  // namespace

std::string_view FleetCommandName(FleetCommand command) {
  switch (command) {
    case FleetCommand::kBackup:
      return "backup";
    case FleetCommand::kDiff:
      return "diff";
    case FleetCommand::kStatus:
      return "status";
  }
  return "backup";
}

int FleetExitStatus(const FleetReport& report) {
  if (Count(report, DriveOutcome::kFailed) > 0) return kFleetDriveFailed;
  const auto failed = [](const SideOutcome& side) { return side.asked && !side.done; };
  if (failed(report.history) || failed(report.metrics)) return kFleetSideFailed;
  if (Count(report, DriveOutcome::kChanged) + Count(report, DriveOutcome::kSaved) > 0) {
    return kFleetChanged;
  }
  return kFleetAllSame;
}

std::string FleetSummary(const FleetReport& report) {
  const std::size_t drives = report.drives.size();
  std::string text = std::to_string(drives) + (drives == 1 ? " drive" : " drives") + " in " +
                     OneDecimal(report.seconds) + " s";
  const char* between = ": ";
  for (const DriveOutcome outcome : kCounted) {
    const int n = Count(report, outcome);
    if (n == 0) continue;
    text += between + std::to_string(n) + " " + std::string(OutcomeName(outcome));
    between = ", ";
  }
  if (report.history.asked) {
    if (!report.history.done) {
      text += "; not committed: " + TerminalSafe(report.history.error);
    } else if (report.history.what.empty()) {
      text += "; nothing to commit";
    } else {
      text += "; committed " + report.history.what;
    }
  }
  if (report.metrics.asked && !report.metrics.done) {
    text += "; metrics not written: " + TerminalSafe(report.metrics.error);
  }
  return text;
}

std::string FleetText(const FleetReport& report) {
  std::size_t width = 0;
  for (const DriveReport& drive : report.drives) width = std::max(width, drive.name.size());
  std::string text;
  for (const DriveReport& drive : report.drives) {
    std::string line = Padded(drive.name, width) + "  " +
                       Padded(std::string(OutcomeName(drive.outcome)), kOutcomeColumn) + "  " +
                       Detail(drive);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
    for (const StatusAnswer& item : drive.items) {
      text += "  " + Padded(item.name, 4) + "  " + item.answer + "\n";
    }
  }
  return text + FleetSummary(report) + "\n";
}

FleetJson FleetDocument(const FleetReport& report) {
  FleetJson drives = FleetJson::array();
  for (const DriveReport& drive : report.drives) drives.push_back(DriveJson(drive));
  FleetJson summary{{"command", "fleet " + std::string(FleetCommandName(report.command))},
                    {"drives", report.drives.size()}};
  for (const DriveOutcome outcome : kCounted) {
    if (Counts(report.command, outcome)) {
      summary[std::string(OutcomeName(outcome))] = Count(report, outcome);
    }
  }
  summary["status"] = FleetExitStatus(report);
  summary["seconds"] = JsonSeconds(report.seconds);
  summary["git"] = SideJson(report.history, "commit");
  summary["metrics"] = SideJson(report.metrics, "file");
  return FleetJson{{"drives", std::move(drives)}, {"summary", std::move(summary)}};
}

std::string ChangeLine(const DriveReport& drive, const ValueChange& change) {
  std::string line = drive.name + ": " + ChangeLabel(change) + " ";
  if (!change.name.empty()) line += change.name + " ";
  return line + Shown(change.before) + " -> " + Shown(change.after);
}

std::string CommitMessage(const FleetReport& report) {
  std::string body;
  int changed = 0;
  int first = 0;
  for (const DriveReport& drive : report.drives) {
    if (drive.outcome == DriveOutcome::kSaved) {
      ++first;
      body += drive.name + ": first backup\n";
    } else if (drive.outcome == DriveOutcome::kChanged) {
      ++changed;
      for (const ValueChange& change : drive.changes) body += ChangeLine(drive, change) + "\n";
    }
  }
  if (changed + first == 0) return {};
  std::string subject = "korax fleet " + std::string(FleetCommandName(report.command)) + ": ";
  if (changed > 0)
    subject += std::to_string(changed) + (changed == 1 ? " drive" : " drives") + " changed";
  if (changed > 0 && first > 0) subject += ", ";
  if (first > 0)
    subject += std::to_string(first) + (first == 1 ? " first backup" : " first backups");
  return subject + "\n\n" + body;
}

}  // namespace korax
