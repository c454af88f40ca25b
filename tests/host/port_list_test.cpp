// How --list-ports prints the ports found, and the stable names beside them.
#include "host/port_list.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_dir.hpp"

namespace korax {
namespace {

TEST(PortList, UsbAdaptersShowTheirIdentity) {
  PortInfo uart;
  uart.name = "/dev/ttyS0";
  uart.description = "ttyS0";
  PortInfo usb{.name = "/dev/ttyUSB0",
               .description = "USB-Serial Controller",
               .stable_names = {},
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

  // What an adapter says about itself is anyone's bytes: its control characters are shown.
  PortInfo hostile = usb;
  hostile.manufacturer = "Pro\x1b]2;owned\x07";
  hostile.product =
      "USB\xc2\x9b"
      "2J";
  hostile.serial =
      "A\x9b"
      "1m";
  hostile.description = "x\ny";
  EXPECT_EQ(FormatPortList({hostile}),
            "/dev/ttyUSB0  x\\x0ay\n"
            "    USB 067b:2303  Pro\\x1b]2;owned\\x07  USB\\xc2\\x9b2J  serial A\\x9b1m\n");
}

// A by-id directory as udev makes it: relative links to the devices, named by the adapter's
// identity. Here the devices are plain files in the scratch directory.
TEST(PortList, StableNamesStandBelowTheirDevice) {
  namespace fs = std::filesystem;
  const testing::ScratchDir dir("korax-ports");
  const fs::path by_id = dir.path() / "serial" / "by-id";
  fs::create_directories(by_id);
  for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyS0"}) std::ofstream(dir.path() / device);
  const std::string ftdi = "usb-FTDI_FT232R_USB_UART_A10K-if00-port0";
  const std::string ftdi_again = "usb-FTDI_FT232R_USB_UART_A10K-if00";
  const std::string prolific = "usb-Prolific_USB-Serial_Controller-if00-port0";
  fs::create_symlink("../../ttyUSB1", by_id / ftdi);
  fs::create_symlink("../../ttyUSB1", by_id / ftdi_again);
  fs::create_symlink("../../ttyUSB0", by_id / prolific);
  fs::create_symlink("../../ttyUSB9", by_id / "usb-gone-if00-port0");  // unplugged meanwhile
  std::ofstream(by_id / "not-a-link");

  std::vector<PortInfo> ports(3);
  ports[0].name = (dir.path() / "ttyS0").string();
  ports[1].name = (dir.path() / "ttyUSB0").string();
  ports[2].name = (dir.path() / "ttyUSB1").string();
  ports[2].usb_vid = 0x0403;
  ports[2].usb_pid = 0x6001;
  AddStableNames(ports, by_id.string());
  const std::string b = by_id.string() + "/";
  EXPECT_EQ(FormatPortList(ports), ports[0].name + "\n" + ports[1].name + "\n" +
                                       "    stable name: " + b + prolific + "\n" + ports[2].name +
                                       "\n" + "    USB 0403:6001\n" + "    stable name: " + b +
                                       ftdi_again + "\n" + "    stable name: " + b + ftdi + "\n");

  // No by-id directory (no adapter plugged in): the ports as they are.
  std::vector<PortInfo> plain(1);
  plain[0].name = ports[1].name;
  AddStableNames(plain, (dir.path() / "missing").string());
  EXPECT_EQ(FormatPortList(plain), ports[1].name + "\n");
}

}  // namespace
}  // namespace korax
