// Following each port to its device.
#include "fleet/port_devices.hpp"

#include <map>
#include <set>

namespace korax {

namespace {

// Where a port leads: the device, empty when it leads nowhere.
std::string DeviceOf(const FleetDrive& drive, FileSystem& files) {
  if (drive.port.empty() || drive.port.front() != '/') return {};
  return files.ResolveLinks(drive.port);
}

}  // namespace

std::vector<std::string> DriveLines(const Inventory& inventory, FileSystem& files) {
  std::vector<std::string> lines;
  for (const FleetDrive& drive : inventory.drives) {
    const std::string device = DeviceOf(drive, files);
    lines.push_back(device.empty() ? drive.port : device);
  }
  return lines;
}

std::vector<InventoryError> SharedDeviceErrors(const Inventory& inventory,
                                               const std::vector<std::string>& lines) {
  // Only a line reached by different names is new here.
  std::map<std::string, std::set<std::string>> names;
  for (std::size_t i = 0; i < lines.size() && i < inventory.drives.size(); ++i) {
    names[lines[i]].insert(inventory.drives[i].port);
  }
  std::vector<std::string> shared;
  for (const std::string& line : lines) shared.push_back(names[line].size() < 2 ? "" : line);
  return SharedPortErrors(inventory.drives, shared);
}

std::vector<InventoryError> PortDeviceErrors(const Inventory& inventory, FileSystem& files) {
  std::vector<InventoryError> errors;
  std::vector<std::string> lines;
  for (const FleetDrive& drive : inventory.drives) {
    std::string device;
    if (!drive.port.empty() && drive.port.front() == '/') {
      device = DeviceOf(drive, files);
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
    lines.push_back(std::move(device));
  }
  // A port that leads to no device has no line to share (its entry is empty).
  for (InventoryError& error : SharedDeviceErrors(inventory, lines)) {
    errors.push_back(std::move(error));
  }
  SortByLine(errors);
  return errors;
}

}  // namespace korax
