// Parsing korax's command line over the environment into a plain Options value.
#include "term/options.hpp"

#include <string_view>

#include "term/command_options.hpp"
#include "term/option_parser.hpp"
#include "term/version.hpp"

namespace korax {

namespace {

enum Option : std::size_t {
  kCom1,
  kCom2,
  kSimulate,
  kSimValues,
  kSimFault,
  kSimBps,
  kLog,
  kListPorts,
  kHelp,
  kVersion,
  kBps,
};
constexpr std::array<OptionSpec, 11> kOptions = {{
    {"com1", 0, true},
    {"com2", 0, true},
    {"simulate", 0, false},
    {"sim-values", 0, true},
    {"sim-fault", 0, true},
    {"sim-bps", 0, true},
    {"log", 0, true},
    {"list-ports", 0, false},
    {"help", 'h', false},
    {"version", 'V', false},
    {"bps", 'b', true},  // the habit of the serial terminals: answered, not taken
}};

// The interactive program asks for the rate at every start, as the PC did, and BH, BM and BL
// switch it while it runs; a rate given as the serial terminals take it is answered with that,
// not taken, so the prompt stays the one place the rate is chosen.
constexpr std::string_view kRateAtThePrompt =
    "the bit rate is chosen at the bit-rate prompt; --bps is for the commands";

// Null is tested first, so an unset variable is never dereferenced; an empty one then counts as
// unset too.
bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

// A device given as the one operand ("korax /dev/ttyUSB0"), as the common serial terminals
// take it: COM1's device, like --com1. It must be a path, so that a word (a mistyped option
// or command) is never opened as a device; a second one, or one beside --com1, is refused
// rather than guessed at.
struct DeviceOperand {
  // Empty means that no device was given. Take can rely on this because an empty operand holds no
  // '/' and is refused before it could be stored.
  std::string device;
  // Set by the option callback in ParseOptions, not by Take, which sees operands only.
  bool com1_option = false;

  // The test for a second device comes first, so "korax /dev/a b" complains about one device too
  // many and not about b lacking a '/'. A returned text makes ParseArguments stop at once.
  std::string Take(std::string_view operand) {
    if (!device.empty()) return "unexpected argument '" + std::string(operand) + "' (one device)";
    if (operand.find('/') == std::string_view::npos) {
      return "unexpected argument '" + std::string(operand) +
             "' (a device is a path, such as /dev/ttyUSB0)";
    }
    device = operand;
    return {};
  }
  // Why the device given cannot be used (beside --com1); "" when it can.
  std::string Check() const {
    if (!device.empty() && com1_option) {
      return "--com1 and the device " + device + " both name COM1's device: give one of them";
    }
    return {};
  }
};

// Starts from defaults, so nothing read from the environment or the arguments before the failure
// reaches the caller.
Options Error(std::string text) {
  Options o;
  o.action = OptionAction::kError;
  o.error = std::move(text);
  return o;
}

}  // namespace

Options ParseOptions(std::span<const char* const> args, const EnvLookup& env) {
  Options o;
  auto from_env = [&env](const char* name, std::string& into) {
    if (!env) return;
    const char* value = env(name);
    if (Set(value)) into.assign(value);
  };
  from_env("KORAX_COM1", o.devices[0]);
  from_env("KORAX_COM2", o.devices[1]);
  from_env("KORAX_GRAPHICS", o.graphics);
  from_env("KORAX_LPT1", o.lpt1);
  for (std::size_t i = 0; i < kDriveLetters; ++i) {
    std::array<char, 16> name{};
    std::string_view prefix = "KORAX_DRIVE_";
    prefix.copy(name.data(), prefix.size());
    name[prefix.size()] = static_cast<char>('A' + i);
    from_env(name.data(), o.drive_directories[i]);
  }
  if (NamesACommand(args)) return ParseCommandLine(args, std::move(o));

  bool help = false;
  bool version = false;
  bool list_ports = false;
  bool sim_option_seen = false;
  DeviceOperand operand;
  const std::string error = ParseArguments(
      args, kOptions,
      [&](std::size_t option, std::string_view value) {
        switch (static_cast<Option>(option)) {
          case kCom1:
            o.devices[0] = value;
            operand.com1_option = true;
            break;
          case kCom2:
            o.devices[1] = value;
            break;
          case kSimulate:
            o.simulate = true;
            break;
          case kSimValues:
            o.sim_values = value;
            sim_option_seen = true;
            break;
          case kSimFault:
            o.sim_fault = value;
            sim_option_seen = true;
            break;
          case kSimBps:
            o.sim_bps = value;
            sim_option_seen = true;
            break;
          case kLog:
            o.log_file = value;
            break;
          case kListPorts:
            list_ports = true;
            break;
          case kHelp:
            help = true;
            break;
          case kVersion:
            version = true;
            break;
          case kBps:
            return std::string(kRateAtThePrompt);
        }
        return std::string();
      },
      [&operand](std::string_view arg) { return operand.Take(arg); });
  if (!error.empty()) return Error(error);
  if (const std::string refused = operand.Check(); !refused.empty()) return Error(refused);
  if (!operand.device.empty()) o.devices[0] = operand.device;

  if (help) {
    o.action = OptionAction::kHelp;
  } else if (version) {
    o.action = OptionAction::kVersion;
  } else if (list_ports) {
    o.action = OptionAction::kListPorts;
  } else if (sim_option_seen && !o.simulate) {
    return Error("--sim-values, --sim-fault and --sim-bps need --simulate");
  }
  return o;
}

const char* HelpText() {
  return "Usage: korax [OPTION]... [DEVICE]\n"
         "       korax COMMAND [ARGUMENT]... [OPTION]...\n"
         "Service tool for TELK servo drives: a terminal to the drive on a serial line,\n"
         "its parameters, data table and status, graph mode and file transfer. The port\n"
         "and the bit rate are chosen at the prompts after the title screen.\n"
         "\n"
         "Options:\n"
         "  --com1 DEVICE      the device that COM1 opens (default /dev/ttyS0)\n"
         "  --com2 DEVICE      the device that COM2 opens (default /dev/ttyS1)\n"
         "  --simulate         run a simulated drive on a pseudo-terminal, used as COM1\n"
         "  --sim-values FILE  with --simulate: the drive's parameter and table values\n"
         "  --sim-fault FAULT  with --simulate: none, slow, no-cr, noise, silent, echo,\n"
         "                     twice or unasked\n"
         "  --sim-bps RATE     with --simulate: the drive's own rate, 1200, 4800 or 9600\n"
         "                     (default: the rate chosen at the bit-rate prompt)\n"
         "  --log FILE         record every byte to and from the drive in FILE (appended)\n"
         "  --list-ports       list the serial ports found, with USB descriptions\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "  DEVICE             the device that COM1 opens, as --com1 (a path, such as\n"
         "                     /dev/ttyUSB0 or a /dev/serial/by-id name)\n"
         "\n"
         "Commands, without a terminal (for scripts and cron; see korax(1)):\n"
         "  backup FILE SERIAL     read the 64 parameters, save them as record S+SERIAL\n"
         "  restore FILE SERIAL    send a record's parameters, read them back and compare\n"
         "  diff FILE SERIAL [FILE2 SERIAL2]\n"
         "                         the drive's parameters (or record 2) against a record\n"
         "  table backup|restore|diff FILE SERIAL [FILE2 SERIAL2]\n"
         "                         the same for the 48-entry data table and .DTL files\n"
         "  status                 the fifteen status items, one a line, bits by number\n"
         "  send FILE [SERIAL]     a file to the drive line by line; of a .PRM, one record\n"
         "  records FILE           the records of a file: serial number, line, values\n"
         "  monitor COMMAND --every MS | monitor [COMMAND] --listen\n"
         "                         the drive's answers as CSV rows: time, answer, value\n"
         "  fleet check FILE       check a plant's inventory of drives (korax(1), FLEET)\n"
         "  fleet backup|diff|status FILE\n"
         "                         every drive of the inventory at once: backed up into\n"
         "                         its records, compared with them, or its status\n"
         "Options of the commands (besides --com1, --com2, --log, --simulate):\n"
         "  --bps RATE         the line's bit rate: 1200 (default), 4800 or 9600\n"
         "  --timeout SECONDS  the longest wait for one answer (default 3)\n"
         "  --axis NAME        the drive on a line of several: NAME: ahead of every line\n"
         "  --replace          backup: replace the record when the file has it already\n"
         "  --lock-wait SECONDS\n"
         "                     backup: how long to wait for a record file that another\n"
         "                     program keeps locked (default 5, then status 5)\n"
         "  --drive-timeout SECONDS\n"
         "                     fleet runs: the longest time for one drive (default 60)\n"
         "  --json             one JSON document in place of the text\n"
         "  --every MS         monitor: send the command every MS milliseconds\n"
         "  --listen           monitor: take the answers the drive sends by itself\n"
         "  --for SECONDS      monitor: stop after this long (default: at Ctrl-C)\n"
         "  --csv FILE         monitor: append the rows to FILE, not the standard output\n"
         "The drive is on COM1, or on COM2 when only --com2 is given.\n"
         "\n"
         "Environment:\n"
         "  KORAX_COM1, KORAX_COM2   devices for COM1 and COM2 (the options beat them)\n"
         "  KORAX_GRAPHICS           sixel, kitty or symbols: how graphics are shown\n"
         "  KORAX_LPT1               a file or device that LPT1 appends to (default: lp)\n"
         "  KORAX_DRIVE_A ... KORAX_DRIVE_Z\n"
         "                           the directory of a drive letter (default: current)\n"
         "\n"
         "Exit status: 0 after F1, 1 when graphics cannot be started, 2 for a bad option\n"
         "or a log file that cannot be opened, 130 after Ctrl-C (Ctrl-Break), 128+N after\n"
         "signal N, 70 after an internal error, 71 when memory ran out (also commands).\n"
         "Commands: 0 done (the same, all match), 1 different (refused, interrupted),\n"
         "2 usage, 3 the serial device cannot be used, 4 the drive did not answer in\n"
         "time or out of step, 5 a file cannot be read or written, 6 no such record.\n"
         "Fleet runs: 0 all read, nothing changed, 1 something changed, 2 a bad\n"
         "inventory, 5 the history or metrics not written, 7 a drive failed.\n";
}

// Puts the release first and the build in brackets: "korax", release, "(build", version, ")".
std::string VersionText() {
  std::string text = "korax ";
  text += ProgramRelease();
  text += " (build ";
  text += ProgramVersion();
  text += ")\n";
  return text;
}

}  // namespace korax
