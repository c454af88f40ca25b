// korax fleet check: a plant's inventory read as the fleet reads it, its faults on the standard
// error with their lines, a summary of a good one on the standard output.
#include <gtest/gtest.h>

#include "cli/cli_rig.hpp"

namespace korax::testing {
namespace {

TEST(FleetCheck, AGoodInventoryIsSummed) {
  CliRig t;
  t.Write(
      "fleet.toml",
      "records = \"records\"\nmetrics = \"korax.prom\"\ngit = true\n"
      "[[drive]]\nname = \"press3\"\nport = \"/dev/null\"\nserial = \"1001\"\nbps = 9600\n"
      "[[drive]]\nname = \"press4-x\"\nport = \"/dev/zero\"\naxis = \"1\"\nserial = \"1002\"\n"
      "[[drive]]\nname = \"press4-y\"\nport = \"/dev/zero\"\naxis = \"2\"\nserial = \"1003\"\n");
  EXPECT_EQ(t.Run({"fleet", "check", "fleet.toml"}), 0) << t.io.err;
  EXPECT_EQ(t.io.err, "");
  EXPECT_EQ(t.OutWithDir(),
            "fleet.toml: 3 drives on 2 ports, records in DIR/records (committed to git), metrics "
            "in DIR/korax.prom\n");
}

TEST(FleetCheck, EveryFaultOnALineOfItsOwnWithItsLine) {
  CliRig t;
  t.Write("fleet.toml",
          "records = \"/r\"\n"
          "[[drive]]\nname = \"press3\"\nport = \"/dev/null\"\nserial = \"1001\"\nbps = 2400\n"
          "[[drive]]\nname = \"press3\"\nport = \"/dev/nothing-here\"\n"
          "serial = \"123456789012345678\"\n"
          "[[drive]]\nname = \"press5\"\nport = \"/dev/null\"\nserial = \"snow\u2603\"\nbsp = 1\n");
  EXPECT_EQ(t.Run({"fleet", "check", "fleet.toml"}), 2);
  EXPECT_EQ(t.io.out, "");
  EXPECT_EQ(t.io.err,
            "korax: fleet.toml:4: drive 'press3' shares /dev/null with 'press5' (line 11) but has "
            "no axis: drives on one line need one\n"
            "korax: fleet.toml:6: unknown bit rate 2400 (1200, 4800 or 9600)\n"
            "korax: fleet.toml:8: drive name 'press3' is taken (by 'press3' at line 3)\n"
            "korax: fleet.toml:9: port /dev/nothing-here of 'press3' does not exist\n"
            "korax: fleet.toml:10: the serial number '123456789012345678' is longer than 17 "
            "characters, which cannot be found again\n"
            "korax: fleet.toml:13: drive 'press5' shares /dev/null with 'press3' (line 2) but has "
            "no axis: drives on one line need one\n"
            "korax: fleet.toml:14: the serial number 'snow\xe2\x98\x83' holds a character a "
            "record file cannot keep\n"
            "korax: fleet.toml:15: unknown key 'bsp' in [[drive]] (name, port, bps, axis, serial, "
            "table)\n");
}

TEST(FleetCheck, AnInventoryThatCannotBeReadIsABadOne) {
  CliRig t;
  EXPECT_EQ(t.Run({"fleet", "check", "missing.toml"}), 2);
  EXPECT_EQ(t.io.err, "korax: cannot read missing.toml: no such file\n");
  CliRig big;
  big.Write("big.toml", std::string((1U << 20U) + 1, '#'));
  EXPECT_EQ(big.Run({"fleet", "check", "big.toml"}), 2);
  EXPECT_EQ(big.io.err, "korax: cannot read big.toml: larger than an inventory can be (1 MiB)\n");
}

TEST(FleetCheck, TheInstalledExampleIsGoodButForItsPorts) {
  CliRig t;
  const std::string example = KORAX_SOURCE_DIR "/packaging/examples/fleet.toml";
  EXPECT_EQ(t.Run({"fleet", "check", example}), 2);
  const std::string where = "korax: " + example + ":";
  EXPECT_EQ(t.io.err, where +
                          "17: port /dev/serial/by-id/usb-FTDI_FT232R_A10K3X-if00-port0 of "
                          "'press3-spindle' does not exist\n" +
                          where +
                          "24: port /dev/serial/by-id/usb-FTDI_FT232R_B20M7Q-if00-port0 of "
                          "'press4-x' does not exist\n" +
                          where +
                          "31: port /dev/serial/by-id/usb-FTDI_FT232R_B20M7Q-if00-port0 of "
                          "'press4-y' does not exist\n");
}

}  // namespace
}  // namespace korax::testing
