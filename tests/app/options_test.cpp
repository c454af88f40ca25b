// Command line and environment: what each combination asks the program to do.
#include "app/options.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korax {
namespace {

using Env = std::map<std::string, std::string>;

Options Parse(const std::vector<const char*>& args, const Env& env = {}) {
  return ParseOptions(args, [&env](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(Options, ActionsAndDevices) {
  struct Case {
    std::vector<const char*> args;
    Env env;
    OptionAction action;
    std::string com1, com2;
  };
  const std::vector<Case> cases = {
      {{}, {}, OptionAction::kRun, "/dev/ttyS0", "/dev/ttyS1"},
      {{}, {{"KORAX_COM1", "/dev/ttyUSB0"}}, OptionAction::kRun, "/dev/ttyUSB0", "/dev/ttyS1"},
      {{}, {{"KORAX_COM2", "/dev/ttyUSB1"}}, OptionAction::kRun, "/dev/ttyS0", "/dev/ttyUSB1"},
      // Options beat the environment, in both spellings.
      {{"--com1", "/dev/ttyACM0"},
       {{"KORAX_COM1", "/dev/ttyUSB0"}},
       OptionAction::kRun,
       "/dev/ttyACM0",
       "/dev/ttyS1"},
      {{"--com2=/dev/pts/7"},
       {{"KORAX_COM2", "/dev/ttyUSB1"}},
       OptionAction::kRun,
       "/dev/ttyS0",
       "/dev/pts/7"},
      // An empty variable is as if unset.
      {{}, {{"KORAX_COM1", ""}}, OptionAction::kRun, "/dev/ttyS0", "/dev/ttyS1"},
      {{"--help"}, {}, OptionAction::kHelp, "/dev/ttyS0", "/dev/ttyS1"},
      {{"-h"}, {}, OptionAction::kHelp, "/dev/ttyS0", "/dev/ttyS1"},
      {{"--version"}, {}, OptionAction::kVersion, "/dev/ttyS0", "/dev/ttyS1"},
      {{"--list-ports", "--help"}, {}, OptionAction::kHelp, "/dev/ttyS0", "/dev/ttyS1"},
      {{"--list-ports"}, {}, OptionAction::kListPorts, "/dev/ttyS0", "/dev/ttyS1"},
      // A unique start of a long name stands for it; one-letter options may be run together.
      {{"--com1=/dev/ttyUSB3", "--com2", "/dev/ttyUSB4"},
       {},
       OptionAction::kRun,
       "/dev/ttyUSB3",
       "/dev/ttyUSB4"},
      {{"--list"}, {}, OptionAction::kListPorts, "/dev/ttyS0", "/dev/ttyS1"},
      {{"-Vh"}, {}, OptionAction::kHelp, "/dev/ttyS0", "/dev/ttyS1"},
      // "--" ends the options: nothing after it is read as one.
      {{"--", "--help"}, {}, OptionAction::kError, "/dev/ttyS0", "/dev/ttyS1"},
      {{"--list-ports", "--"}, {}, OptionAction::kListPorts, "/dev/ttyS0", "/dev/ttyS1"},
      // A value may itself start with a dash.
      {{"--com1", "-weird-name"}, {}, OptionAction::kRun, "-weird-name", "/dev/ttyS1"},
  };
  for (const Case& c : cases) {
    const Options o = Parse(c.args, c.env);
    const std::string label = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(o.action, c.action) << label << " " << o.error;
    EXPECT_EQ(o.devices[0], c.com1) << label;
    EXPECT_EQ(o.devices[1], c.com2) << label;
  }
}

TEST(Options, MistakesAreUsageErrorsWithAReason) {
  struct Case {
    std::vector<const char*> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--help", "-x"}, "unknown option '-x'"},
      {{"COM1"}, "unexpected argument 'COM1' (a device is a path, such as /dev/ttyUSB0)"},
      {{"--com1"}, "--com1 needs a value"},
      {{"--com1", ""}, "--com1 needs a value"},
      {{"--com2="}, "--com2 needs a value"},
      {{"--sim-fault", "slow"}, "--sim-values, --sim-fault and --sim-bps need --simulate"},
      {{"--sim-bps", "9600"}, "--sim-values, --sim-fault and --sim-bps need --simulate"},
      {{"--simulate", "--sim-values"}, "--sim-values needs a value"},
      {{"--log"}, "--log needs a value"},
      {{"--log="}, "--log needs a value"},
      {{"--help=all"}, "--help takes no value"},
      {{"--simulate=yes"}, "--simulate takes no value"},
      {{"--bogus=3"}, "unknown option '--bogus=3'"},
      {{"--sim", "x"},
       "ambiguous option '--sim' (--simulate, --sim-values, --sim-fault, --sim-bps)"},
      {{"--co", "/dev/ttyACM1"}, "ambiguous option '--co' (--com1, --com2)"},
      {{"--", "--help"}, "unexpected argument '--help' (a device is a path, such as /dev/ttyUSB0)"},
      {{"--com1", "/dev/ttyUSB0", "/dev/ttyUSB1"},
       "--com1 and the device /dev/ttyUSB1 both name COM1's device: give one of them"},
      {{"-"}, "unexpected argument '-' (a device is a path, such as /dev/ttyUSB0)"},
      // The serial terminals' habit: the rate is the prompt's, so the option is answered.
      {{"--bps", "9600", "/dev/ttyS0"},
       "the bit rate is chosen at the bit-rate prompt; --bps is for the commands"},
      {{"/dev/ttyUSB0", "-b", "9600"},
       "the bit rate is chosen at the bit-rate prompt; --bps is for the commands"},
      {{"-b9600"}, "the bit rate is chosen at the bit-rate prompt; --bps is for the commands"},
  };
  for (const Case& c : cases) {
    const Options o = Parse(c.args);
    EXPECT_EQ(o.action, OptionAction::kError) << c.args[0];
    EXPECT_EQ(o.error, c.error) << c.args[0];
  }
}

// "korax /dev/ttyUSB0", as the common serial terminals take a device: COM1's, like --com1. A
// word that is no path is never taken for a device (it may be a mistyped command), and a
// device beside --com1 is refused rather than guessed at.
TEST(Options, OneDeviceArgumentIsCom1) {
  struct Case {
    std::vector<const char*> args;
    Env env;
    std::string com1;   // when accepted
    std::string error;  // empty: accepted
  };
  const std::string kByIdName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0";
  const std::vector<Case> cases = {
      {{"/dev/ttyUSB0"}, {}, "/dev/ttyUSB0", ""},
      {{"/dev/ttyUSB0"}, {{"KORAX_COM1", "/dev/ttyS4"}}, "/dev/ttyUSB0", ""},
      {{"--log", "line.log", "/dev/ttyUSB0", "--com2", "/dev/ttyUSB1"}, {}, "/dev/ttyUSB0", ""},
      {{kByIdName.c_str()}, {}, kByIdName, ""},
      {{"./ttyLOCAL"}, {}, "./ttyLOCAL", ""},
      {{"--", "/dev/ttyUSB0"}, {}, "/dev/ttyUSB0", ""},
      {{"--", "-/odd"}, {}, "-/odd", ""},
      {{"/dev/ttyUSB0", "--com1", "/dev/ttyUSB1"},
       {},
       "",
       "--com1 and the device /dev/ttyUSB0 both name COM1's device: give one of them"},
      {{"--com1=/dev/ttyUSB0", "/dev/ttyUSB0"},
       {},
       "",
       "--com1 and the device /dev/ttyUSB0 both name COM1's device: give one of them"},
      {{"/dev/ttyUSB0", "/dev/ttyUSB1"}, {}, "", "unexpected argument '/dev/ttyUSB1' (one device)"},
      {{"ttyUSB0"},
       {},
       "",
       "unexpected argument 'ttyUSB0' (a device is a path, such as /dev/ttyUSB0)"},
      // A command's name is the command, never a device.
      {{"backup"}, {}, "", "usage: korax backup FILE SERIAL [--replace]"},
  };
  for (const Case& c : cases) {
    const Options o = Parse(c.args, c.env);
    const std::string label = c.args[0] + std::string(" ") + (c.args.size() > 1 ? c.args[1] : "");
    if (c.error.empty()) {
      EXPECT_EQ(o.action, OptionAction::kRun) << label << " " << o.error;
      EXPECT_EQ(o.devices[0], c.com1) << label;
      EXPECT_EQ(o.devices[1], c.args.size() == 5 ? "/dev/ttyUSB1" : "/dev/ttyS1") << label;
    } else {
      EXPECT_EQ(o.action, OptionAction::kError) << label;
      EXPECT_EQ(o.error, c.error) << label;
    }
  }
  // With --simulate the simulated drive is COM1, as it is beside --com1.
  const Options simulated = Parse({"--simulate", "/dev/ttyUSB0", "--sim-bps", "4800"});
  EXPECT_EQ(simulated.action, OptionAction::kRun) << simulated.error;
  EXPECT_TRUE(simulated.simulate);
  EXPECT_EQ(simulated.sim_bps, "4800");
}

TEST(Options, SimulatorPrinterGraphicsAndDriveLetters) {
  const Options o = Parse({"--simulate", "--sim-values", "drive.txt", "--sim-fault=no-cr"},
                          {{"KORAX_GRAPHICS", "kitty"},
                           {"KORAX_LPT1", "/dev/usb/lp0"},
                           {"KORAX_DRIVE_A", "/media/floppy"},
                           {"KORAX_DRIVE_C", ""},
                           {"KORAX_DRIVE_Z", "/srv/z"},
                           {"KORAX_DRIVE_a", "/lower/case/is/not/a/drive"}});
  EXPECT_EQ(o.action, OptionAction::kRun);
  EXPECT_TRUE(o.simulate);
  EXPECT_EQ(o.sim_values, "drive.txt");
  EXPECT_EQ(o.sim_fault, "no-cr");
  EXPECT_EQ(o.graphics, "kitty");
  EXPECT_EQ(o.lpt1, "/dev/usb/lp0");
  std::array<std::string, kDriveLetters> drives{};
  drives[0] = "/media/floppy";
  drives[25] = "/srv/z";
  EXPECT_EQ(o.drive_directories, drives);

  const Options plain = Parse({});
  EXPECT_TRUE(plain.log_file.empty()) << "no log unless asked for";
  EXPECT_FALSE(plain.simulate);
  EXPECT_TRUE(plain.lpt1.empty());
  EXPECT_TRUE(plain.graphics.empty());
}

TEST(Options, LogFileInBothSpellings) {
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--log", "line.log", "--simulate"},
        std::vector<const char*>{"--simulate", "--log=line.log"}}) {
    const Options o = Parse(args);
    EXPECT_EQ(o.action, OptionAction::kRun) << o.error;
    EXPECT_EQ(o.log_file, "line.log");
    EXPECT_TRUE(o.simulate);
  }
}

TEST(Options, HelpNamesEveryOptionAndVariable) {
  const std::string help = HelpText();
  for (const char* word :
       {"--com1", "--com2", "--simulate", "--sim-values", "--sim-fault", "--sim-bps", "DEVICE",
        "--log", "--list-ports", "--help", "--version", "KORAX_COM1", "KORAX_COM2",
        "KORAX_GRAPHICS", "KORAX_LPT1", "KORAX_DRIVE_A"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(VersionText().rfind("korax 1.95", 0), 0U);
  // It fits the 80 columns of the terminal it is read in.
  std::size_t start = 0;
  for (std::size_t end = help.find('\n'); end != std::string::npos;
       start = end + 1, end = help.find('\n', start)) {
    EXPECT_LE(end - start, 80U) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace korax
