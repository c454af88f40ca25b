// A fleet run's report: every drive's line and a summary last, the same as one JSON document,
// the run's exit status, and the text of the commit that keeps the run's changes in git.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fleet/drive_report.hpp"

namespace korax {

enum class FleetCommand : std::uint8_t { kBackup, kDiff, kStatus };

std::string_view FleetCommandName(FleetCommand command);  // "backup", "diff", "status"

// What happened to the run's history and metrics, after the drives.
struct SideOutcome {
  bool asked = false;  // git = true; a metrics file named
  bool done = false;
  std::string what;   // the commit made (its short id; empty: nothing to commit), the file
  std::string error;  // why it was not done
};

struct FleetReport {
  FleetCommand command = FleetCommand::kBackup;
  std::vector<DriveReport> drives;  // in the inventory's order
  double seconds = 0;
  SideOutcome history;
  SideOutcome metrics;
};

// The run's exit status: 7 when a drive failed (the others done and reported); else 5 when the
// history or the metrics could not be written (the records are saved); else 1 when a drive's
// values changed or were saved for the first time; else 0.
inline constexpr int kFleetAllSame = 0;
inline constexpr int kFleetChanged = 1;
inline constexpr int kFleetSideFailed = 5;
inline constexpr int kFleetDriveFailed = 7;
int FleetExitStatus(const FleetReport& report);

// One line per drive (name, outcome, the changed values' numbers or the reason), a status
// run's answers under their drive, and the summary last.
std::string FleetText(const FleetReport& report);
// "16 drives in 14.2 s: 13 unchanged, 1 changed, 1 saved, 1 failed; committed 3f2a1b0".
std::string FleetSummary(const FleetReport& report);
// {"drives": [...], "summary": {...}}
FleetJson FleetDocument(const FleetReport& report);

// "press3-spindle: #04 current limit 300 -> 280".
std::string ChangeLine(const DriveReport& drive, const ValueChange& change);
// The commit message of the run: a subject that counts the drives that changed, then a line
// for each change and each first backup. Empty when no drive's records changed.
std::string CommitMessage(const FleetReport& report);

}  // namespace korax
