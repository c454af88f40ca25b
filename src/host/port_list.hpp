// The serial ports the system has, for --list-ports.
#pragma once

#include <string>
#include <vector>

namespace korax {

struct PortInfo {
  std::string name;         // the device path
  std::string description;  // as the system describes it
  // USB adapters only; empty otherwise.
  std::string manufacturer, product, serial;
  int usb_vid = -1, usb_pid = -1;
};

// Empty when there are none or they cannot be listed.
std::vector<PortInfo> ListPorts();

// The listing as --list-ports prints it, one port a line with USB details indented below.
std::string FormatPortList(const std::vector<PortInfo>& ports);

}  // namespace korax
