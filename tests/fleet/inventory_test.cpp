// The inventory as the fleet reads it: the values of a good one, and each fault of a bad one
// with the line it stands on.
#include "fleet/inventory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korax {
namespace {

std::vector<std::string> Errors(const InventoryCheck& check) {
  std::vector<std::string> lines;
  for (const InventoryError& error : check.errors) {
    lines.push_back(std::to_string(error.line) + ": " + error.message);
  }
  return lines;
}

constexpr std::string_view kGood = R"(records = "/var/lib/korax/records"
metrics = "/var/lib/korax/korax.prom"
git = true

[[drive]]
name = "press3-spindle"
port = "/dev/serial/by-id/usb-FTDI_FT232R_A10K3X-if00-port0"
bps = 9600
serial = "1001"

[[drive]]
name = "press4.x"
port = "/dev/ttyUSB1"
axis = "1"
serial = "ab12"
table = false

[[drive]]
name = "Press4_Y"
port = "/dev/ttyUSB1"
axis = "2"
bps = 4800
serial = ""
)";

TEST(Inventory, AGoodOneIsReadIntoItsValues) {
  const InventoryCheck check = ReadInventory(kGood, "/etc/korax/fleet.toml");
  ASSERT_TRUE(check.ok()) << ::testing::PrintToString(Errors(check));
  const Inventory& inventory = check.inventory;
  EXPECT_EQ(inventory.records, "/var/lib/korax/records");
  EXPECT_EQ(inventory.metrics, "/var/lib/korax/korax.prom");
  EXPECT_TRUE(inventory.git);
  ASSERT_EQ(inventory.drives.size(), 3U);
  const FleetDrive& first = inventory.drives[0];
  EXPECT_EQ(first.name, "press3-spindle");
  EXPECT_EQ(first.port, "/dev/serial/by-id/usb-FTDI_FT232R_A10K3X-if00-port0");
  EXPECT_EQ(first.bps, 9600);
  EXPECT_EQ(first.axis, "");
  EXPECT_EQ(first.serial, "1001");
  EXPECT_TRUE(first.table);
  EXPECT_EQ(first.line, 5);
  EXPECT_EQ(first.name_line, 6);
  EXPECT_EQ(first.port_line, 7);
  EXPECT_EQ(first.serial_line, 9);
  const FleetDrive& second = inventory.drives[1];
  EXPECT_EQ(second.name, "press4.x");
  EXPECT_EQ(second.bps, kDefaultFleetBps);  // as the commands' --bps
  EXPECT_EQ(second.axis, "1");
  EXPECT_FALSE(second.table);
  EXPECT_EQ(inventory.drives[2].bps, 4800);
  EXPECT_EQ(inventory.drives[2].serial, "");
}

TEST(Inventory, RelativePathsAreTakenFromTheInventorysDirectory) {
  const InventoryCheck check = ReadInventory(
      "records = \"records\"\nmetrics = \"../m/korax.prom\"\n"
      "[[drive]]\nname = \"a\"\nport = \"/dev/ttyS0\"\nserial = \"1\"\n",
      "/srv/plant/fleet.toml");
  ASSERT_TRUE(check.ok()) << ::testing::PrintToString(Errors(check));
  EXPECT_EQ(check.inventory.records, "/srv/plant/records");
  EXPECT_EQ(check.inventory.metrics, "/srv/m/korax.prom");
  EXPECT_FALSE(check.inventory.git);
}

TEST(Inventory, WithoutMetricsNoneAreWritten) {
  const InventoryCheck check = ReadInventory(
      "records = \"/r\"\n[[drive]]\nname = \"a\"\nport = \"/dev/ttyS0\"\nserial = \"1\"\n",
      "fleet.toml");
  ASSERT_TRUE(check.ok());
  EXPECT_EQ(check.inventory.metrics, "");
}

struct BadCase {
  const char* what;
  std::string text;
  std::vector<std::string> errors;
};

const std::string kDrive = "[[drive]]\nname = \"a\"\nport = \"/dev/ttyS0\"\nserial = \"1\"\n";

TEST(Inventory, EachFaultIsNamedWithItsLine) {
  const std::vector<BadCase> cases = {
      {"a TOML mistake: the reader's own words",
       "records = \"/r\"\n[[drive]\n",
       {"2: Error while parsing table header: expected ']', saw '\\n'"}},
      {"unknown keys, at the top and in a drive",
       "records = \"/r\"\nrecord = \"/x\"\n[[drive]]\nname = \"a\"\nport = \"/dev/ttyS0\"\n"
       "serial = \"1\"\nbsp = 9600\n",
       {"2: unknown key 'record' (records, metrics, git, drive)",
        "7: unknown key 'bsp' in [[drive]] (name, port, bps, axis, serial, table)"}},
      {"missing required keys: at the drive's header, records without a place",
       "git = false\n[[drive]]\nname = \"a\"\n",
       {"0: 'records' is missing", "2: 'port' is missing", "2: 'serial' is missing"}},
      {"no drives at all", "records = \"/r\"\n", {"0: no drives: give each as a [[drive]] table"}},
      {"drive as one table, not a list of them",
       "records = \"/r\"\n[drive]\nname = \"a\"\n",
       {"2: 'drive' must be [[drive]] tables, not a table (write [[drive]])"}},
      {"wrong types",
       "records = 5\nmetrics = true\ngit = \"yes\"\n[[drive]]\nname = 7\nport = \"/dev/ttyS0\"\n"
       "serial = 1001\nbps = \"9600\"\naxis = 2\ntable = 1\n",
       {"1: 'records' must be a string in quotes, not a whole number",
        "2: 'metrics' must be a string in quotes, not true or false",
        "3: 'git' must be true or false, not a string",
        "5: 'name' must be a string in quotes, not a whole number",
        "7: 'serial' must be a string in quotes, not a whole number",
        "8: 'bps' must be a whole number (1200, 4800 or 9600), not a string",
        "9: 'axis' must be a string in quotes, not a whole number",
        "10: 'table' must be true or false, not a whole number"}},
      {"bad rates",
       "records = \"/r\"\n" + kDrive + "bps = 2400\n",
       {"6: unknown bit rate 2400 (1200, 4800 or 9600)"}},
      {"a rate with a fraction",
       "records = \"/r\"\n" + kDrive + "bps = 9600.0\n",
       {"6: 'bps' must be a whole number (1200, 4800 or 9600), not a number with a fraction"}},
      {"bad names",
       "records = \"/r\"\n[[drive]]\nname = \"press 3\"\nport = \"/dev/a\"\nserial = \"1\"\n"
       "[[drive]]\nname = \"-x\"\nport = \"/dev/b\"\nserial = \"1\"\n"
       "[[drive]]\nname = \"\"\nport = \"/dev/c\"\nserial = \"1\"\n"
       "[[drive]]\nname = \"" +
           std::string(65, 'n') +
           "\"\nport = \"/dev/d\"\nserial = \"1\"\n"
           "[[drive]]\nname = \"pr\xc3\xa9ss\"\nport = \"/dev/e\"\nserial = \"1\"\n",
       {"3: drive name 'press 3' holds a character other than letters, digits, '-', '_' and '.'",
        "7: drive name '-x' must begin with a letter or a digit", "11: drive name '' is empty",
        "15: drive name '" + std::string(65, 'n') + "' is longer than 64 characters",
        "19: drive name 'pr\xc3\xa9ss' holds a character other than letters, digits, '-', '_' "
        "and '.'"}},
      {"duplicate names, letter case aside",
       "records = \"/r\"\n[[drive]]\nname = \"press3\"\nport = \"/dev/a\"\nserial = \"1\"\n"
       "[[drive]]\nname = \"Press3\"\nport = \"/dev/b\"\nserial = \"2\"\n",
       {"7: drive name 'Press3' is taken (by 'press3' at line 3)"}},
      {"two drives on one port, neither with an axis: both are told",
       "records = \"/r\"\n" + kDrive +
           "[[drive]]\nname = \"b\"\nport = \"/dev/ttyS0\"\nserial = \"2\"\n",
       {"4: drive 'a' shares /dev/ttyS0 with 'b' (line 6) but has no axis: drives on one line "
        "need one",
        "8: drive 'b' shares /dev/ttyS0 with 'a' (line 2) but has no axis: drives on one line "
        "need one"}},
      {"the same axis twice on a port",
       "records = \"/r\"\n" + kDrive +
           "axis = \"1\"\n[[drive]]\nname = \"b\"\nport = \"/dev/ttyS0\"\n"
           "serial = \"2\"\naxis = \"1\"\n",
       {"9: drive 'b' has axis '1' on /dev/ttyS0 as 'a' (line 2) has"}},
      {"bad axes",
       "records = \"/r\"\n[[drive]]\nname = \"a\"\nport = \"/dev/a\"\nserial = \"1\"\naxis = "
       "\"1:2\"\n"
       "[[drive]]\nname = \"b\"\nport = \"/dev/b\"\nserial = \"1\"\naxis = \"*\"\n"
       "[[drive]]\nname = \"c\"\nport = \"/dev/c\"\nserial = \"1\"\naxis = \"\"\n"
       "[[drive]]\nname = \"d\"\nport = \"/dev/d\"\nserial = \"1\"\naxis = \"x y\"\n"
       "[[drive]]\nname = \"e\"\nport = \"/dev/e\"\nserial = \"1\"\naxis = \"123456789012\"\n",
       {"6: axis '1:2' is not a drive's axis name: 1 to 11 characters without blanks or a colon",
        "11: axis '*' addresses every drive on the line",
        "16: axis '' is not a drive's axis name: 1 to 11 characters without blanks or a colon",
        "21: axis 'x y' is not a drive's axis name: 1 to 11 characters without blanks or a colon",
        "26: axis '123456789012' is not a drive's axis name: 1 to 11 characters without blanks "
        "or a colon"}},
      {"a port that is no path",
       "records = \"/r\"\n[[drive]]\nname = \"a\"\nport = \"ttyUSB0\"\nserial = \"1\"\n",
       {"4: port 'ttyUSB0' must be a device's path (/dev/...)"}},
      {"metrics that node_exporter would not read, and empty records",
       "records = \"\"\nmetrics = \"/var/lib/korax/korax.txt\"\n" + kDrive,
       {"1: 'records' is empty",
        "2: metrics '/var/lib/korax/korax.txt' must end in .prom: node_exporter reads no other "
        "files"}},
  };
  for (const BadCase& c : cases) {
    const InventoryCheck check = ReadInventory(c.text, "fleet.toml");
    EXPECT_FALSE(check.ok()) << c.what;
    EXPECT_EQ(Errors(check), c.errors) << c.what;
  }
}

TEST(Inventory, DrivesOnOnePortWithTheirOwnAxesAreGood) {
  const InventoryCheck check = ReadInventory(
      "records = \"/r\"\n" + kDrive + "axis = \"1\"\n" +
          "[[drive]]\nname = \"b\"\nport = \"/dev/ttyS0\"\nserial = \"2\"\naxis = \"2\"\n",
      "fleet.toml");
  EXPECT_TRUE(check.ok()) << ::testing::PrintToString(Errors(check));
}

TEST(Inventory, SharedPortsAreJudgedOnThePortsGiven) {
  // Two names of one device, as the machine check gives them.
  std::vector<FleetDrive> drives(2);
  drives[0].name = "a";
  drives[0].port = "/dev/serial/by-id/usb-A";
  drives[0].line = drives[0].port_line = 3;
  drives[1].name = "b";
  drives[1].port = "/dev/ttyUSB0";
  drives[1].line = drives[1].port_line = 9;
  std::vector<InventoryError> errors = SharedPortErrors(drives, {"/dev/ttyUSB0", "/dev/ttyUSB0"});
  ASSERT_EQ(errors.size(), 2U);
  EXPECT_EQ(errors[0].line, 3);
  EXPECT_EQ(errors[1].message,
            "drive 'b' shares /dev/ttyUSB0 with 'a' (line 3) but has no axis: drives on one line "
            "need one");
  EXPECT_TRUE(SharedPortErrors(drives, {"/dev/ttyUSB0", ""}).empty());
}

}  // namespace
}  // namespace korax
