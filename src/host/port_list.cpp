// Serial port listing through libserialport.
#include "host/port_list.hpp"

#include <libserialport.h>

#include <array>
#include <cstdio>

namespace korax {

namespace {
std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }
}  // namespace

std::vector<PortInfo> ListPorts() {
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
      int vid = -1;
      int pid = -1;
      if (sp_get_port_usb_vid_pid(*p, &vid, &pid) == SP_OK) {
        info.usb_vid = vid;
        info.usb_pid = pid;
      }
    }
    out.push_back(std::move(info));
  }
  sp_free_port_list(ports);
  return out;
}

std::string FormatPortList(const std::vector<PortInfo>& ports) {
  if (ports.empty()) return "No serial ports found.\n";
  std::string text;
  for (const PortInfo& port : ports) {
    text += port.name;
    if (!port.description.empty() && port.description != port.name) {
      text += "  " + port.description;
    }
    text += "\n";
    if (port.usb_vid >= 0) {
      std::array<char, 32> ids{};
      std::snprintf(ids.data(), ids.size(), "%04x:%04x", port.usb_vid & 0xFFFF,
                    port.usb_pid & 0xFFFF);
      text += "    USB " + std::string(ids.data());
      if (!port.manufacturer.empty()) text += "  " + port.manufacturer;
      if (!port.product.empty()) text += "  " + port.product;
      if (!port.serial.empty()) text += "  serial " + port.serial;
      text += "\n";
    }
  }
  return text;
}

}  // namespace korax
