// Parsing korax's command line over the environment into a plain Options value.
#include "app/options.hpp"

#include <string_view>

#include "app/command_line.hpp"
#include "app/option_table.hpp"
#include "app/version.hpp"

namespace korax {

namespace {

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

// A device given as the one operand ("korax /dev/ttyUSB0"), as the common serial terminals
// take it: COM1's device, like --com1. It must be a path, so that a word (a mistyped option
// or command) is never opened as a device; a second one, or one beside --com1, is refused
// rather than guessed at.
struct DeviceOperand {
  std::string device;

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
  std::string Check(bool com1_option) const {
    if (!device.empty() && com1_option) {
      return "--com1 and the device " + device + " both name COM1's device: give one of them";
    }
    return {};
  }
};

Options Error(Options o, std::string text) {
  o.action = OptionAction::kError;
  o.error = std::move(text);
  return o;
}

}  // namespace

Options ParseOptions(std::span<const char* const> args, const EnvLookup& env) {
  ParsedOptions parsed;
  Options& o = parsed.korax;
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
  if (NamesACommand(args)) return ParseCommandLine(args, std::move(parsed));

  DeviceOperand operand;
  const std::string error = ParseArguments(
      args, kProgramKorax, parsed, [&operand](std::string_view arg) { return operand.Take(arg); });
  if (!error.empty()) return Error(std::move(o), error);
  if (const std::string refused = operand.Check(parsed.Seen(Opt::kCom1)); !refused.empty()) {
    return Error(std::move(o), refused);
  }
  if (!operand.device.empty()) o.devices[0] = operand.device;

  const bool sim_option_seen =
      parsed.Seen(Opt::kSimValues) || parsed.Seen(Opt::kSimFault) || parsed.Seen(Opt::kSimBps);
  if (parsed.Seen(Opt::kHelp)) {
    o.action = OptionAction::kHelp;
  } else if (parsed.Seen(Opt::kVersion)) {
    o.action = OptionAction::kVersion;
  } else if (parsed.Seen(Opt::kListPorts)) {
    o.action = OptionAction::kListPorts;
  } else if (sim_option_seen && !o.simulate) {
    return Error(std::move(o), "--sim-values, --sim-fault and --sim-bps need --simulate");
  }
  return std::move(o);
}

std::string CheckSimulatedDrive(const Options& options, sim::SimOptions& sim) {
  std::string error;
  if (!sim::SimOptionsFor(options.sim_values, options.sim_fault, &sim, &error) ||
      !sim::SimRateFor(options.sim_bps, &sim, &error)) {
    return error;
  }
  return {};
}

// The column the help of an option starts at.
constexpr std::size_t kHelpColumn = 21;

std::string HelpText() {
  return std::string(
             "Usage: korax [OPTION]... [DEVICE]\n"
             "       korax COMMAND [ARGUMENT]... [OPTION]...\n"
             "Service tool for TELK servo drives: a terminal to the drive on a serial line,\n"
             "its parameters, data table and status, graph mode and file transfer. The port\n"
             "and the bit rate are chosen at the prompts after the title screen.\n"
             "\n"
             "Options:\n") +
         OptionHelp(kProgramKorax, 0, kHelpColumn) +
         "  DEVICE             the device that COM1 opens, as --com1 (a path, such as\n"
         "                     /dev/ttyUSB0 or a /dev/serial/by-id name)\n"
         "\n"
         "Commands, without a terminal (for scripts and cron; see korax(1)):\n"
         "  backup FILE SERIAL     read the 64 parameters, save them as record S+SERIAL\n"
         "  restore FILE SERIAL    keep the drive's set as an undo record, then send a\n"
         "                         record's parameters, read them back and compare\n"
         "  diff FILE SERIAL [FILE2 SERIAL2]\n"
         "                         the drive's parameters (or record 2) against a record\n"
         "  table backup|restore|diff FILE SERIAL [FILE2 SERIAL2]\n"
         "                         the same for the 48-entry data table and .DTL files\n"
         "  status                 the fifteen status items, one a line, bits by number\n"
         "  send FILE [SERIAL]     a file to the drive line by line; of a .PRM, one record\n"
         "  records FILE           the records of a file: serial number, line, values\n"
         "  ask COMMAND...         each command sent as the terminal sends it, each answer\n"
         "                         on a line of its own\n"
         "  monitor COMMAND... --every MS | monitor [COMMAND] --listen\n"
         "                         the drive's answers as CSV rows (or JSON lines): the\n"
         "                         time, and each command's answer and value\n"
         "  fleet check FILE       check a plant's inventory of drives (korax(1), FLEET)\n"
         "  fleet backup|diff|status FILE\n"
         "                         every drive of the inventory at once: backed up into\n"
         "                         its records, compared with them, or its status\n"
         "Options of the commands (besides --com1, --com2, --log, --simulate):\n" +
         OptionHelp(kProgramCommands, kProgramKorax, kHelpColumn) +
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

std::string VersionText() {
  std::string text = "korax ";
  text += ProgramRelease();
  text += " (build ";
  text += ProgramVersion();
  text += ")\n";
  return text;
}

}  // namespace korax
