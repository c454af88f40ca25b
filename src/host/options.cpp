// Parsing the command line over the environment into a plain Options value.
#include "host/options.hpp"

#include <string_view>

namespace korax {

namespace {

// The names --sim-fault accepts, matched exactly and with case. The error text in ParseOptions and
// the help text spell the same names out by hand, so a change here needs both of those changed
// too.
constexpr std::array<std::string_view, 5> kFaults{"none", "slow", "no-cr", "noise", "silent"};

// Null and empty count alike as no value, so a variable exported as "" leaves the default in place
// and an empty argument after an option is refused.
bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

// Starts from a fresh Options, so nothing parsed before the mistake reaches the caller beside the
// error.
Options Error(std::string text) {
  Options o;
  o.action = OptionAction::kError;
  o.error = std::move(text);
  return o;
}

}  // namespace

Options ParseOptions(std::span<const char* const> args, const EnvLookup& env) {
  Options o;
  // Runs before the arguments are looked at, so an option given later simply overwrites what the
  // environment set.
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
    // The zero fill ends the name, since copy writes no terminator: the prefix takes 12
    // characters, the letter goes to index 12 (i = 2 gives KORAX_DRIVE_C), and three zeros remain.
    std::array<char, 16> name{};
    std::string_view prefix = "KORAX_DRIVE_";
    prefix.copy(name.data(), prefix.size());
    name[prefix.size()] = static_cast<char>('A' + i);
    from_env(name.data(), o.drive_directories[i]);
  }

  bool help = false;
  bool version = false;
  bool list_ports = false;
  bool sim_option_seen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i] != nullptr ? args[i] : "";
    // Options with a value take it as "--name VALUE" or "--name=VALUE".
    auto value_of = [&](std::string_view name, std::string& into, std::string* error) -> bool {
      // True means the argument was this option, even when its value is missing; the chain of
      // tests below then stops, and the filled error is picked up after it.
      if (arg == name) {
        if (i + 1 >= args.size() || !Set(args[i + 1])) {
          *error = std::string(name) + " needs a value";
          return true;
        }
        // Moves the outer loop's index too, so the value isn't parsed as an argument of its own.
        // It may begin with a dash: "--log --simulate" names a file "--simulate".
        into.assign(args[++i]);
        return true;
      }
      // Without the test for '=', "--com10" would pass as --com1.
      if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
          arg[name.size()] == '=') {
        if (arg.size() == name.size() + 1) {
          *error = std::string(name) + " needs a value";
        } else {
          into.assign(arg.substr(name.size() + 1));
        }
        return true;
      }
      return false;
    };
    std::string error;
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version" || arg == "-V") {
      version = true;
    } else if (arg == "--list-ports") {
      list_ports = true;
    } else if (arg == "--simulate") {
      o.simulate = true;
    } else if (value_of("--com1", o.devices[0], &error) ||
               value_of("--com2", o.devices[1], &error) || value_of("--log", o.log_file, &error)) {
    } else if (value_of("--sim-values", o.sim_values, &error) ||
               value_of("--sim-fault", o.sim_fault, &error)) {
      // Only noted here, because --simulate may still follow; the check waits until every argument
      // is read.
      sim_option_seen = true;
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option '" + std::string(arg) + "'";
    } else {
      error = "unexpected argument '" + std::string(arg) + "'";
    }
    // The first mistake ends the parse, even after an earlier --help.
    if (!error.empty()) return Error(error);
  }

  // With several of these given, help wins over version and version over the port list, whatever
  // their order; each also skips the check for --simulate.
  if (help) {
    o.action = OptionAction::kHelp;
  } else if (version) {
    o.action = OptionAction::kVersion;
  } else if (list_ports) {
    o.action = OptionAction::kListPorts;
  } else if (sim_option_seen && !o.simulate) {
    return Error("--sim-values and --sim-fault need --simulate");
  }
  // Applies to every action, so a misspelt fault is an error even beside --help.
  if (!o.sim_fault.empty()) {
    bool known = false;
    for (std::string_view f : kFaults) known = known || o.sim_fault == f;
    if (!known) {
      return Error("unknown fault '" + o.sim_fault + "' (none, slow, no-cr, noise, silent)");
    }
  }
  return o;
}

const char* HelpText() {
  return "Usage: korax [OPTION]...\n"
         "Service tool for TELK servo drives: a terminal to the drive on a serial line, its\n"
         "parameters, data table and status, graph mode and file transfer.\n"
         "\n"
         "Options:\n"
         "  --com1 DEVICE      the device that COM1 opens (default /dev/ttyS0)\n"
         "  --com2 DEVICE      the device that COM2 opens (default /dev/ttyS1)\n"
         "  --simulate         run a simulated drive on a pseudo-terminal and use it as COM1\n"
         "  --sim-values FILE  with --simulate: the drive's parameter and table values\n"
         "  --sim-fault FAULT  with --simulate: none, slow, no-cr, noise or silent\n"
         "  --log FILE         record every byte to and from the drive in FILE (appended)\n"
         "  --list-ports       list the serial ports found, with USB descriptions\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "Environment:\n"
         "  KORAX_COM1, KORAX_COM2   devices for COM1 and COM2 (the options beat them)\n"
         "  KORAX_GRAPHICS           sixel, kitty or symbols: how graphics are shown\n"
         "  KORAX_LPT1               a file or device that LPT1 appends to (default: lp)\n"
         "  KORAX_DRIVE_A ... KORAX_DRIVE_Z\n"
         "                           the directory of a drive letter (default: current)\n"
         "\n"
         "Exit status: 0 after F1, 1 when graphics cannot be started, 2 for a bad option or a\n"
         "log file that cannot be opened, 130 after Ctrl-C (Ctrl-Break), 128+N after signal N,\n"
         "70 after an internal error.\n";
}

std::string VersionText() {
  std::string text = "korax 1.95";
#ifdef KORAX_PROJECT_VERSION
  // Joined as adjacent literals, so the macro has to expand to a quoted string.
  text += " (build " KORAX_PROJECT_VERSION ")";
#endif
  text += "\n";
  return text;
}

}  // namespace korax
