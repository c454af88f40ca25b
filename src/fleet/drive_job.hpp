// One drive's job, as a fleet run gives it to the korax it starts for the drive: the command,
// the records directory, the drive, and the limits of its exchanges; its command line both
// ways. The job is korax's own business, not the user's: korax(1) does not list it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "fleet/fleet_report.hpp"
#include "fleet/inventory.hpp"

namespace korax {

struct DriveJob {
  FleetCommand command = FleetCommand::kBackup;
  std::string records;  // the records directory
  FleetDrive drive;
  double answer_limit_seconds = kDefaultAnswerLimitSeconds;
  double lock_wait_seconds = kDefaultLockWaitSeconds;
};

// "korax fleet drive ...": the job's name behind "fleet", and how many arguments follow
// "fleet" in all (drive COMMAND RECORDS NAME SERIAL table|no-table).
inline constexpr std::string_view kDriveJobName = "drive";
inline constexpr std::size_t kDriveJobArgs = 6;

// korax's arguments for the job: the line's options (--com1, --bps, --axis, --timeout,
// --lock-wait), then "--" and "fleet drive COMMAND RECORDS NAME SERIAL table|no-table", so
// that no name or serial number is taken for an option.
std::vector<std::string> DriveJobArgs(const DriveJob& job);

// The job from the command line the job's korax was given: its options and the arguments
// behind "fleet", as the command-line check let them through.
DriveJob DriveJobOf(const CommandOptions& options);

}  // namespace korax
