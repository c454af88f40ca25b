// The inventory's ports as this machine has them: each must lead to a device, and two names of
// one device (a /dev/serial/by-id link and the tty it points to) are one line.
#pragma once

#include <vector>

#include "fleet/inventory.hpp"
#include "platform/file_system.hpp"

namespace korax {

// The faults of the ports: missing, not a device, or one device named twice by drives that may
// not share it. A port the inventory's own check refused is left alone.
std::vector<InventoryError> PortDeviceErrors(const Inventory& inventory, FileSystem& files);

}  // namespace korax
