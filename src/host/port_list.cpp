// Serial port listing through libserialport, and the stable names udev gives the devices.
#include "host/port_list.hpp"

#include <libserialport.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "text/outside_text.hpp"

namespace korax {

namespace {
// libserialport returns null for a detail it does not have, and building a std::string from null
// is undefined. Such a detail becomes an empty string, which FormatPortList leaves out.
std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }
}  // namespace

std::vector<PortInfo> ListPorts(const std::string& stable_name_directory) {
  std::vector<PortInfo> out;
  sp_port** ports = nullptr;
  if (sp_list_ports(&ports) != SP_OK || ports == nullptr) return out;
  for (sp_port** p = ports; *p != nullptr; ++p) {
    PortInfo info;
    info.name = Text(sp_get_port_name(*p));
    info.description = Text(sp_get_port_description(*p));
    if (sp_get_port_transport(*p) == SP_TRANSPORT_USB) {
      info.manufacturer = Text(sp_get_port_usb_manufacturer(*p));
      info.product = Text(sp_get_port_usb_product(*p));
      info.serial = Text(sp_get_port_usb_serial(*p));
      // When the ids cannot be read, the port keeps PortInfo's -1, and FormatPortList then leaves
      // out its whole USB line, maker and serial number included.
      int vid = -1;
      int pid = -1;
      if (sp_get_port_usb_vid_pid(*p, &vid, &pid) == SP_OK) {
        info.usb_vid = vid;
        info.usb_pid = pid;
      }
    }
    out.push_back(std::move(info));
  }
  // Frees the port objects as well as the array. Text has copied their strings, so `out` stays
  // valid.
  sp_free_port_list(ports);
  AddStableNames(out, stable_name_directory);
  return out;
}

void AddStableNames(std::vector<PortInfo>& ports, const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A link and a port are the same device when both resolve to the same file.
  std::vector<std::pair<fs::path, std::string>> links;  // (device, link)
  // With the error code passed in, a directory that cannot be opened gives an end iterator instead
  // of an exception, so the loop runs zero times.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    std::error_code e;
    if (!entry.is_symlink(e)) continue;
    // A dangling link has no canonical path and is skipped.
    const fs::path device = fs::canonical(entry.path(), e);
    if (!e) links.emplace_back(device, entry.path().string());
  }
  for (PortInfo& port : ports) {
    std::error_code e;
    const fs::path device = fs::canonical(port.name, e);
    if (e) continue;
    for (const auto& [target, link] : links) {
      if (target == device) port.stable_names.push_back(link);
    }
    // Directory order is unspecified; sorting keeps the listing the same from run to run.
    std::sort(port.stable_names.begin(), port.stable_names.end());
  }
}

std::string FormatPortList(const std::vector<PortInfo>& ports) {
  if (ports.empty()) return "No serial ports found.\n";
  std::string text;
  for (const PortInfo& port : ports) {
    // Names and the strings an adapter reports about itself: anyone's bytes.
    text += TerminalSafe(port.name);
    if (!port.description.empty() && port.description != port.name) {
      text += "  " + TerminalSafe(port.description);
    }
    text += "\n";
    if (port.usb_vid >= 0) {
      std::array<char, 32> ids{};
      std::snprintf(ids.data(), ids.size(), "%04x:%04x", port.usb_vid & 0xFFFF,
                    port.usb_pid & 0xFFFF);
      text += "    USB " + std::string(ids.data());
      if (!port.manufacturer.empty()) text += "  " + TerminalSafe(port.manufacturer);
      if (!port.product.empty()) text += "  " + TerminalSafe(port.product);
      if (!port.serial.empty()) text += "  serial " + TerminalSafe(port.serial);
      text += "\n";
    }
    for (const std::string& name : port.stable_names) {
      text += "    stable name: " + TerminalSafe(name) + "\n";
    }
  }
  return text;
}

}  // namespace korax
