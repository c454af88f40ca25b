// The inventory's ports as this machine has them: each must lead to a device, and two names of
// one device (a /dev/serial/by-id link and the tty it points to) are one line.
#pragma once

#include <string>
#include <vector>

#include "fleet/inventory.hpp"
#include "platform/file_system.hpp"

namespace korax {

// Each drive's line: the device its port leads to, or the port as written where it leads to
// none (missing tonight, a loop of links).
std::vector<std::string> DriveLines(const Inventory& inventory, FileSystem& files);

// The faults of drives that may not share a line, found only by following their ports: one
// device under different names (drives that name their port alike were checked with the
// inventory). `lines` are DriveLines'.
std::vector<InventoryError> SharedDeviceErrors(const Inventory& inventory,
                                               const std::vector<std::string>& lines);

// The faults of the ports: missing, not a device, or one device named twice by drives that may
// not share it. A port the inventory's own check refused is left alone.
std::vector<InventoryError> PortDeviceErrors(const Inventory& inventory, FileSystem& files);

}  // namespace korax
