// A plant's inventory: the TOML file that names the records directory, the metrics file, whether
// history goes into git, and every drive with its line, rate, axis and serial number; read into
// plain values, with every fault named by its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korax {

inline constexpr std::size_t kMaxDriveNameChars = 64;
inline constexpr int kDefaultFleetBps = 1200;  // as the commands' --bps

struct FleetDrive {
  std::string name;  // unique; letters, digits, '-', '_', '.'; names its record files
  std::string port;  // the serial device
  int bps = kDefaultFleetBps;
  std::string axis;     // the drive's axis name on a shared line; empty on a line of its own
  std::string serial;   // the record key in the drive's files
  bool table = true;    // the data table too
  int line = 0;         // where its [[drive]] begins in the file
  int name_line = 0;    // where its name is given
  int port_line = 0;    // where its port is given
  int serial_line = 0;  // where its serial number is given
};

struct Inventory {
  std::string records;  // the directory, as a path from where korax runs
  std::string metrics;  // the node_exporter text file; empty for none
  bool git = false;
  std::vector<FleetDrive> drives;
};

struct InventoryError {
  int line = 0;  // 0 when the fault has no place in the file
  std::string message;
};

struct InventoryCheck {
  Inventory inventory;
  std::vector<InventoryError> errors;  // in the order of their lines
  bool ok() const { return errors.empty(); }
};

// Reads the inventory's text. `path` is where it was read from: it names the file in the TOML
// reader's messages, and relative records and metrics paths are taken from its directory.
InventoryCheck ReadInventory(std::string_view text, const std::string& path);

// Drives that may not share their port: with another drive and no axis, or with the same axis
// as another. `port_of` gives the port a drive is on (its name as written, or the device it
// leads to); each fault is told once, at the later drive of a pair.
std::vector<InventoryError> SharedPortErrors(const std::vector<FleetDrive>& drives,
                                             const std::vector<std::string>& port_of);

// Why a drive name cannot be used, or empty.
std::string WhyDriveNameUnfit(std::string_view name);

// Puts the errors in the order of their lines (those of one line in the order found).
void SortByLine(std::vector<InventoryError>& errors);

}  // namespace korax
