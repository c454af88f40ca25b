// One drive of a fleet run, in the korax the run started for it: the drive read as the
// commands read it, compared with its records and saved, or its status asked; its report as
// one JSON document on the standard output for the run to collect.
#pragma once

#include "cli/command_run.hpp"

namespace korax {

// fleet drive COMMAND RECORDS NAME SERIAL table|no-table, on the line the options set. The
// report tells a failure too (its exit status and message), and the drive's exit status is
// returned; an ending signal goes through, with no report.
int FleetDriveJob(CommandRun& run);

}  // namespace korax
