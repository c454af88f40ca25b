// The inventory's ports on this machine: followed through their links to a device.
#include "fleet/port_devices.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/file_system.hpp"
#include "support/scratch_dir.hpp"

namespace korax {
namespace {

FleetDrive Drive(std::string name, std::string port, int line, std::string axis = "") {
  FleetDrive drive;
  drive.name = std::move(name);
  drive.port = std::move(port);
  drive.axis = std::move(axis);
  drive.line = drive.port_line = line;
  return drive;
}

TEST(PortDevices, EachPortMustLeadToADevice) {
  testing::ScratchDir dir("korax-ports");
  std::filesystem::create_symlink("/dev/null", dir.path() / "by-id-link");
  std::filesystem::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
  std::filesystem::create_symlink(dir.path() / "loop", dir.path() / "loop");
  const std::string file = dir.Write("plain", "");
  Inventory inventory;
  inventory.drives = {Drive("a", "/dev/null", 3),
                      Drive("b", dir.Path("by-id-link"), 8, "1"),
                      Drive("c", dir.Path("missing"), 13),
                      Drive("d", dir.Path("dangling"), 18),
                      Drive("e", file, 23),
                      Drive("f", dir.path().string(), 28),
                      Drive("g", dir.Path("loop"), 33),
                      Drive("h", "ttyS0", 38)};
  PosixFileSystem files;
  const std::vector<InventoryError> errors = PortDeviceErrors(inventory, files);
  std::vector<std::string> lines;
  for (const InventoryError& error : errors) {
    lines.push_back(std::to_string(error.line) + ": " + error.message);
  }
  const std::string d = dir.path().string();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       // Two names of /dev/null: a drive without an axis may not share it.
                       "3: drive 'a' shares /dev/null with 'b' (line 8) but has no axis: drives "
                       "on one line need one",
                       "13: port " + d + "/missing of 'c' does not exist",
                       "18: port " + d + "/dangling of 'd' does not exist",
                       "23: port " + d + "/plain of 'e' is not a device",
                       "28: port " + d + " of 'f' is not a device",
                       "33: port " + d + "/loop of 'g' is a loop of symbolic links",
                   }));
}

TEST(PortDevices, OneDeviceUnderOneNameIsTheInventorysOwnCheck) {
  // The inventory's check has told this already; it is not told twice.
  Inventory inventory;
  inventory.drives = {Drive("a", "/dev/null", 3), Drive("b", "/dev/null", 8)};
  PosixFileSystem files;
  EXPECT_TRUE(PortDeviceErrors(inventory, files).empty());
}

// A run's lines: each drive's device, so two names of one device are one line, and a port that
// is not there tonight its own line (that drive's failure, not the inventory's).
TEST(PortDevices, ARunsLinesAreTheDevices) {
  testing::ScratchDir dir("korax-ports");
  std::filesystem::create_symlink("/dev/null", dir.path() / "by-id-link");
  Inventory inventory;
  inventory.drives = {Drive("a", "/dev/null", 3, "1"), Drive("b", dir.Path("by-id-link"), 8, "2"),
                      Drive("c", dir.Path("missing"), 13), Drive("d", "/dev/zero", 18)};
  PosixFileSystem files;
  const std::vector<std::string> lines = DriveLines(inventory, files);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"/dev/null", "/dev/null", dir.Path("missing"), "/dev/zero"}));
  EXPECT_TRUE(SharedDeviceErrors(inventory, lines).empty());
  inventory.drives[1].axis = "1";
  const std::vector<InventoryError> errors = SharedDeviceErrors(inventory, lines);
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].line, 8);
  EXPECT_EQ(errors[0].message.rfind("drive 'b' has axis '1' on " + dir.Path("by-id-link"), 0), 0U)
      << errors[0].message;
}

}  // namespace
}  // namespace korax
