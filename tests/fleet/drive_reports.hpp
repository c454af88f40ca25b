// Drive reports as the fleet tests make them.
#pragma once

#include <string>

#include "fleet/drive_report.hpp"

namespace korax::testing {

// A drive on /dev/ttyUSB0 with serial number 1001.
inline DriveReport DriveNamed(std::string name, DriveOutcome outcome, double seconds) {
  DriveReport drive;
  drive.name = std::move(name);
  drive.port = "/dev/ttyUSB0";
  drive.serial = "1001";
  drive.outcome = outcome;
  drive.seconds = seconds;
  return drive;
}

// press3-spindle, read with two parameters and a table entry changed.
inline DriveReport ChangedSpindle() {
  DriveReport drive = DriveNamed("press3-spindle", DriveOutcome::kChanged, 1.3127);
  drive.changes = {{false, 4, "current limit", "300", "280"},
                   {false, 7, "Max. speed", "3000", "3200"},
                   {true, 12, "", "1500", "1600"}};
  return drive;
}

}  // namespace korax::testing
