// The simulated drive's options: fault names, telk-sim's command line, the drive set up.
#include "sim/sim_options.hpp"

#include <array>

#include "term/option_parser.hpp"
#include "term/version.hpp"

namespace korax::sim {

namespace {

// The one list of fault names, spelled as both programs' pages give them.
struct FaultName {
  std::string_view name;
  Fault fault;
};
constexpr std::array<FaultName, 8> kFaultNames = {{{"none", Fault::kNone},
                                                   {"slow", Fault::kSlow},
                                                   {"no-cr", Fault::kNoCr},
                                                   {"noise", Fault::kNoise},
                                                   {"silent", Fault::kSilent},
                                                   {"echo", Fault::kEcho},
                                                   {"twice", Fault::kTwice},
                                                   {"unasked", Fault::kUnasked}}};
// The spelling telk-sim's pages once gave; still taken, so that scripts written for it run.
constexpr FaultName kOldNoCr = {"nocr", Fault::kNoCr};

enum Option : std::size_t {
  kValues,
  kBps,
  kFault,
  kUnaskedAfter,
  kBus,
  kLog,
  kLink,
  kHelp,
  kVersion
};
constexpr std::array<OptionSpec, 9> kOptions = {{
    {"values", 0, true},
    {"bps", 0, true},
    {"fault", 0, true},
    {"unasked-after", 0, true},
    {"bus", 0, true},
    {"log", 0, true},
    {"link", 0, true},
    {"help", 0, false},
    {"version", 0, false},
}};

// The longest axis name: a parameter's value.
constexpr std::size_t kMaxAxisName = kMaxValueLength;

// --bus's comma-separated axis names; the reason when they are no list of names a drive can
// hold (each 1 to 11 characters of printable ASCII, no colon).
std::string TakeBus(std::string_view text, std::vector<std::string>& names) {
  names.clear();
  const std::string wrong = "--bus wants axis names separated by commas (each 1 to " +
                            std::to_string(kMaxAxisName) + " characters, no colon), not '" +
                            std::string(text) + "'";
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma - start);
    if (name.empty() || name.size() > kMaxAxisName) return wrong;
    for (const char c : name) {
      if (c <= ' ' || c > '~' || c == ':') return wrong;
    }
    if (names.size() == kMaxBusDrives) {
      return "--bus takes at most " + std::to_string(kMaxBusDrives) + " drives";
    }
    names.emplace_back(name);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

// 1200, 4800 or 9600 as the drive's rate; nothing for any other text.
std::optional<int> DriveRateNamed(std::string_view text) {
  for (const int bps : {1200, 4800, 9600}) {
    if (text == std::to_string(bps)) return bps;
  }
  return std::nullopt;
}

std::string UnknownRateText(std::string_view text) {
  return "unknown bit rate '" + std::string(text) + "' (1200, 4800 or 9600)";
}

}  // namespace

std::optional<Fault> FaultNamed(std::string_view name) {
  if (name.empty()) return Fault::kNone;
  if (name == kOldNoCr.name) return kOldNoCr.fault;
  for (const FaultName& f : kFaultNames) {
    if (name == f.name) return f.fault;
  }
  return std::nullopt;
}

std::string UnknownFaultText(std::string_view name) {
  std::string text = "unknown fault '" + std::string(name) + "' (";
  for (const FaultName& f : kFaultNames) {
    if (&f != kFaultNames.data()) text += ", ";
    text += f.name;
  }
  return text + ")";
}

bool SimOptionsFor(const std::string& values_file, std::string_view fault, SimOptions* options,
                   std::string* error) {
  const std::optional<Fault> named = FaultNamed(fault);
  if (!named) {
    *error = UnknownFaultText(fault);
    return false;
  }
  options->values_file = values_file;
  options->fault = *named;
  DriveValues values = DriveValues::Defaults();
  return values_file.empty() || LoadValuesFile(values_file, values, error);
}

bool SimRateFor(std::string_view bps, SimOptions* options, std::string* error) {
  options->takes_first_rate = bps.empty();
  if (bps.empty()) return true;
  const std::optional<int> rate = DriveRateNamed(bps);
  if (!rate) {
    *error = UnknownRateText(bps);
    return false;
  }
  options->bps = *rate;
  return true;
}

TelkSimCommand ParseTelkSimOptions(std::span<const char* const> args) {
  TelkSimCommand c;
  bool help = false;
  bool version = false;
  const std::string error =
      ParseArguments(args, kOptions, [&](std::size_t option, std::string_view value) {
        switch (static_cast<Option>(option)) {
          case kValues:
            c.drive.values_file = value;
            break;
          case kBps:
            if (const std::optional<int> bps = DriveRateNamed(value)) {
              c.drive.bps = *bps;
            } else {
              return UnknownRateText(value);
            }
            break;
          case kFault:
            if (const std::optional<Fault> fault = FaultNamed(value)) {
              c.drive.fault = *fault;
            } else {
              return UnknownFaultText(value);
            }
            break;
          case kUnaskedAfter: {
            const std::string text(value);
            const std::size_t digits = text.find_first_not_of("0123456789");
            if (text.empty() || digits != std::string::npos || text.size() > 6 ||
                std::stoi(text) < 1) {
              return "--unasked-after wants an answer's number, 1 to 999999, not '" + text + "'";
            }
            c.drive.unasked_after = std::stoi(text);
            break;
          }
          case kBus:
            if (std::string wrong = TakeBus(value, c.drive.bus); !wrong.empty()) return wrong;
            break;
          case kLog:
            c.drive.log_file = value;
            break;
          case kLink:
            c.link = value;
            break;
          case kHelp:
            help = true;
            break;
          case kVersion:
            version = true;
            break;
        }
        return std::string();
      });
  if (!error.empty()) {
    c.action = SimAction::kError;
    c.error = error;
  } else if (help) {
    c.action = SimAction::kHelp;
  } else if (version) {
    c.action = SimAction::kVersion;
  }
  return c;
}

const char* TelkSimHelpText() {
  return "Usage: telk-sim [OPTION]...\n"
         "Runs a simulated TELK drive on a new pseudo-terminal and prints the device to open\n"
         "(for example with korax --com1 DEVICE) as its first line.\n"
         "\n"
         "  --values FILE  the drive's values: lines #nn=value, #DTPT=nn and *DTPT=value\n"
         "                 (a parameter or data-table file will do); built-in values otherwise\n"
         "  --bps RATE     the drive's bit rate at start: 1200 (default), 4800 or 9600\n"
         "  --fault FAULT  none, slow, no-cr, noise, silent, echo, twice or unasked\n"
         "  --unasked-after N\n"
         "                 the unasked fault's line comes after the Nth answer (default 21)\n"
         "  --bus NAMES    several drives on the one line, one for each axis name\n"
         "                 (comma-separated, such as 1,2,3): each answers the lines addressed\n"
         "                 to it (NAME:#07) and all of them the lines addressed to none or *:\n"
         "  --log FILE     write every line received and sent to FILE, with its time\n"
         "  --link PATH    also make PATH a symbolic link to the device (removed at exit)\n"
         "  --help         show this help and exit\n"
         "  --version      show the version and exit\n";
}

std::string TelkSimVersionText() {
  std::string text = "telk-sim ";
  text += ProgramVersion();
  text += "\n";
  return text;
}

bool SetUpDrive(const SimOptions& options, SimulatedDrive& drive, DriveLog& log,
                std::string* error) {
  DriveValues values = DriveValues::Defaults();
  if (!options.values_file.empty() && !LoadValuesFile(options.values_file, values, error)) {
    return false;
  }
  if (!options.log_file.empty()) {
    if (!log.Open(options.log_file, error)) return false;
    drive.set_observer([&log](LineEvent event, std::string_view text, std::int64_t ns) {
      log.Write(event, text, ns);
    });
  }
  drive.values() = std::move(values);
  drive.set_bps(options.bps);
  drive.set_takes_first_rate(options.takes_first_rate);
  drive.set_fault(options.fault);
  FaultOptions faults;
  faults.unasked_after = options.unasked_after;
  drive.set_fault_options(faults);
  drive.set_keep_received_lines(false);
  return true;
}

std::unique_ptr<LinePeer> SetUpLine(const SimOptions& options, DriveLog& log, std::string* error) {
  if (options.bus.empty()) {
    auto drive = std::make_unique<SimulatedDrive>();
    if (!SetUpDrive(options, *drive, log, error)) return nullptr;
    return drive;
  }
  SimOptions each = options;
  each.log_file.clear();  // one log for the line, opened once
  if (!options.log_file.empty() && !log.Open(options.log_file, error)) return nullptr;
  auto bus = std::make_unique<DriveBus>(options.bus, DriveValues::Defaults());
  for (std::size_t i = 0; i < bus->size(); ++i) {
    SimulatedDrive& drive = bus->drive(i);
    const std::string axis = options.bus[i];
    if (!SetUpDrive(each, drive, log, error)) return nullptr;
    drive.values().parameters[kAxisNameParameter] = axis;
    if (!options.log_file.empty()) {
      // Every drive hears each line; it is logged once, and each answer with its drive's name.
      const bool first = i == 0;
      drive.set_observer(
          [&log, axis, first](LineEvent event, std::string_view text, std::int64_t ns) {
            if (event == LineEvent::kReceived) {
              if (first) log.Write(event, text, ns);
              return;
            }
            log.Write(event, "axis " + axis + ": " + std::string(text), ns);
          });
    }
  }
  return bus;
}

}  // namespace korax::sim
