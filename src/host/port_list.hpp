// The serial ports the system has, with their stable names, for --list-ports.
#pragma once

#include <string>
#include <vector>

namespace korax {

struct PortInfo {
  std::string name;         // the device path
  std::string description;  // as the system describes it
  // Links that lead to the device and keep their name when it is plugged in again (udev's
  // /dev/serial/by-id), sorted; they open the same device as --com1 or the device argument.
  std::vector<std::string> stable_names;
  // USB adapters only; empty otherwise.
  std::string manufacturer, product, serial;
  int usb_vid = -1, usb_pid = -1;
};

// Where udev keeps a serial device's names by its identity (maker, product, serial number).
inline constexpr const char* kStableNameDirectory = "/dev/serial/by-id";

// Empty when there are none or they cannot be listed; each with its stable names from
// `stable_name_directory`.
std::vector<PortInfo> ListPorts(const std::string& stable_name_directory = kStableNameDirectory);

// Gives each port the links in `directory` that lead to its device. A directory that is missing
// (no USB adapter plugged in) gives none.
void AddStableNames(std::vector<PortInfo>& ports, const std::string& directory);

// The listing as --list-ports prints it, one port a line with USB details indented below.
std::string FormatPortList(const std::vector<PortInfo>& ports);

}  // namespace korax
