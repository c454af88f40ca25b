// fleet backup, diff and status: every drive of a checked inventory read by a job of its own,
// the lines at the same time, then the run's history, its metrics and its report.
#pragma once

#include <string>
#include <vector>

#include "cli/command_run.hpp"
#include "fleet/fleet_report.hpp"
#include "fleet/inventory.hpp"

namespace korax {

// `lines` gives each drive's line (the device its port leads to). Returns the run's exit
// status; the report is on the standard output, what went wrong besides on the standard error.
int RunFleet(CommandRun& run, FleetCommand command, const Inventory& inventory,
             const std::vector<std::string>& lines);

}  // namespace korax
