// How a simulated drive is asked for: its values file, log, bit rate and fault, from telk-sim's
// options or from korax's --sim-values and --sim-fault, and the drive set up from them.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/drive_bus.hpp"
#include "sim/drive_log.hpp"
#include "sim/simulated_drive.hpp"

namespace korax::sim {

// The fault a name stands for (none, slow, no-cr, noise, silent, echo, twice, unasked), as both
// programs take it; "" is none. Nothing for a name that is none of them.
std::optional<Fault> FaultNamed(std::string_view name);
// "unknown fault 'x' (none, slow, no-cr, noise, silent, echo, twice, unasked)".
std::string UnknownFaultText(std::string_view name);

struct SimOptions {
  std::string values_file;        // parameter-record or data-table text; empty: built-in values
  std::string log_file;           // every line received and sent, with its time; empty: none
  int bps = 1200;                 // the drive's rate at start
  bool takes_first_rate = false;  // korax --simulate: the rate of the first byte instead
  Fault fault = Fault::kNone;
  int unasked_after = kDefaultUnaskedAfter;  // the unasked fault's answer
  // telk-sim --bus: the axis names of the drives on one line; empty: one drive that takes
  // every line.
  std::vector<std::string> bus;
};

// korax --simulate's drive: its values file and fault name, checked before anything starts.
// False with the reason (a usage error) when the fault is unknown or the file cannot be used.
bool SimOptionsFor(const std::string& values_file, std::string_view fault, SimOptions* options,
                   std::string* error);

// 1200, 4800 or 9600 as the drive's rate; nothing for any other text.
std::optional<int> DriveRateNamed(std::string_view text);
// "unknown bit rate 'x' (1200, 4800 or 9600)".
std::string UnknownRateText(std::string_view text);

// korax --simulate's drive rate: with --sim-bps (1200, 4800 or 9600) the drive starts at that
// rate as telk-sim --bps does; without it ("") it takes the rate of the PC's first line set-up,
// so the demo answers at whatever rate the user picks. False with the reason for another rate.
bool SimRateFor(std::string_view bps, SimOptions* options, std::string* error);

// Sets `drive` up as `options` describe: the built-in values with the values file laid over
// them, the rate, the fault, and `log` opened and told every event when a log is asked for.
// False with a message naming the file when the values file or the log cannot be used.
bool SetUpDrive(const SimOptions& options, SimulatedDrive& drive, DriveLog& log,
                std::string* error);
// The drive or the bus that `options` ask for, set up as SetUpDrive sets a drive up, each drive
// of a bus with its axis name; on a bus the log names the drive of each answer. Null with a
// message as SetUpDrive.
std::unique_ptr<LinePeer> SetUpLine(const SimOptions& options, DriveLog& log, std::string* error);

}  // namespace korax::sim
