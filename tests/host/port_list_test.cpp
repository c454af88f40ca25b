// How --list-ports prints the ports found.
#include "host/port_list.hpp"

#include <gtest/gtest.h>

namespace korax {
namespace {

TEST(PortList, UsbAdaptersShowTheirIdentity) {
  PortInfo uart;
  uart.name = "/dev/ttyS0";
  uart.description = "ttyS0";
  PortInfo usb{.name = "/dev/ttyUSB0",
               .description = "USB-Serial Controller",
               .manufacturer = "Prolific",
               .product = "USB-Serial Controller",
               .serial = "A10K",
               .usb_vid = 0x067b,
               .usb_pid = 0x2303};
  PortInfo bare;
  bare.name = "/dev/ttyACM0";
  bare.description = "/dev/ttyACM0";
  bare.usb_vid = 0x2341;
  bare.usb_pid = 0x43;
  EXPECT_EQ(FormatPortList({uart, usb, bare}),
            "/dev/ttyS0  ttyS0\n"
            "/dev/ttyUSB0  USB-Serial Controller\n"
            "    USB 067b:2303  Prolific  USB-Serial Controller  serial A10K\n"
            "/dev/ttyACM0\n"
            "    USB 2341:0043\n");
  EXPECT_EQ(FormatPortList({}), "No serial ports found.\n");
}

}  // namespace
}  // namespace korax
