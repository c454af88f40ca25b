// Following each port to its device.
#include "fleet/port_devices.hpp"

#include <map>
#include <set>

namespace korax {

std::vector<InventoryError> PortDeviceErrors(const Inventory& inventory, FileSystem& files) {
  std::vector<InventoryError> errors;
  std::vector<std::string> devices;
  for (const FleetDrive& drive : inventory.drives) {
    std::string device;
    if (!drive.port.empty() && drive.port.front() == '/') {
      device = files.ResolveLinks(drive.port);
      const std::string where = "port " + drive.port + " of '" + drive.name + "' ";
      if (device.empty()) {
        errors.push_back({drive.port_line, where + "is a loop of symbolic links"});
      } else {
        switch (files.Facts(device).kind) {
          case FileKind::kMissing:
            errors.push_back({drive.port_line, where + "does not exist"});
            device.clear();
            break;
          case FileKind::kRegular:
          case FileKind::kDirectory:
            errors.push_back({drive.port_line, where + "is not a device"});
            device.clear();
            break;
          case FileKind::kLink:
          case FileKind::kOther:
            break;
        }
      }
    }
    devices.push_back(std::move(device));
  }
  // Drives that name their device alike were checked with the inventory: only a device reached
  // by different names is new here.
  std::map<std::string, std::set<std::string>> names;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (!devices[i].empty()) names[devices[i]].insert(inventory.drives[i].port);
  }
  for (std::string& device : devices) {
    if (!device.empty() && names[device].size() < 2) device.clear();
  }
  for (InventoryError& error : SharedPortErrors(inventory.drives, devices)) {
    errors.push_back(std::move(error));
  }
  SortByLine(errors);
  return errors;
}

}  // namespace korax
