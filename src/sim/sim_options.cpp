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
// UnknownFaultText lists these names in this order, so a fault added here is both accepted and
// shown in the message.
constexpr std::array<FaultName, 5> kFaultNames = {{{"none", Fault::kNone},
                                                   {"slow", Fault::kSlow},
                                                   {"no-cr", Fault::kNoCr},
                                                   {"noise", Fault::kNoise},
                                                   {"silent", Fault::kSilent}}};
// The spelling telk-sim's pages once gave; still taken, so that scripts written for it run.
constexpr FaultName kOldNoCr = {"nocr", Fault::kNoCr};

// ParseTelkSimOptions casts an option's number to this enum, so the order here must stay that of
// the rows in kOptions.
enum Option : std::size_t { kValues, kBps, kFault, kLog, kLink, kHelp, kVersion };
constexpr std::array<OptionSpec, 7> kOptions = {{
    {"values", 0, true},
    {"bps", 0, true},
    {"fault", 0, true},
    {"log", 0, true},
    {"link", 0, true},
    {"help", 0, false},
    {"version", 0, false},
}};

// 1200, 4800 or 9600 as the drive's rate; nothing for any other text.
std::optional<int> DriveRateNamed(std::string_view text) {
  // Comparing text instead of parsing a number keeps out spellings such as 09600, +9600 or 9600
  // with a space behind it.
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
  // An empty name counts as no fault, so a caller can pass on an option that was not given.
  if (name.empty()) return Fault::kNone;
  // Kept apart from kFaultNames so that the old spelling is accepted but never offered in
  // UnknownFaultText.
  if (name == kOldNoCr.name) return kOldNoCr.fault;
  for (const FaultName& f : kFaultNames) {
    if (name == f.name) return f.fault;
  }
  return std::nullopt;
}

std::string UnknownFaultText(std::string_view name) {
  std::string text = "unknown fault '" + std::string(name) + "' (";
  for (const FaultName& f : kFaultNames) {
    // The address tells the first entry from the others, so the comma goes only between names.
    if (&f != kFaultNames.data()) text += ", ";
    text += f.name;
  }
  return text + ")";
}

// Checks a fault name and a values file before any drive exists. An unknown fault leaves the
// options as they were; a values file that fails to load leaves both fields already set, so the
// options are of use only after true.
bool SimOptionsFor(const std::string& values_file, std::string_view fault, SimOptions* options,
                   std::string* error) {
  const std::optional<Fault> named = FaultNamed(fault);
  if (!named) {
    *error = UnknownFaultText(fault);
    return false;
  }
  options->values_file = values_file;
  options->fault = *named;
  // A scratch set that only proves the file loads. It is dropped on return, and SetUpDrive reads
  // the file again from the stored path, so that later load can still fail if the file changed.
  DriveValues values = DriveValues::Defaults();
  return values_file.empty() || LoadValuesFile(values_file, values, error);
}

// Empty text means the drive takes its first rate from the line, and options->bps keeps the value
// it had. A named rate turns that off; a bad one also turns it off but leaves bps alone.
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

// Fills the drive's options and the link path as the arguments are parsed, and settles the action
// at the end. Values and log files are only named here, not opened; SetUpDrive does that.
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
            // Unlike SimRateFor, this sets only bps and leaves takes_first_rate at its default.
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
        // An empty string reports the option as accepted; the other returns carry the message that
        // ends up in c.error.
        return std::string();
      });
  // An error outranks help, and help outranks version, whatever their order on the command line.
  // With none of them the action keeps its default.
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
         "  --fault FAULT  none, slow, no-cr, noise or silent\n"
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

// Does everything that can fail before it changes the drive's values, rate or fault, so a false
// return leaves those alone. The values load comes before the log is opened, so a bad values file
// does not empty an existing log.
bool SetUpDrive(const SimOptions& options, SimulatedDrive& drive, DriveLog& log,
                std::string* error) {
  DriveValues values = DriveValues::Defaults();
  if (!options.values_file.empty() && !LoadValuesFile(options.values_file, values, error)) {
    return false;
  }
  if (!options.log_file.empty()) {
    if (!log.Open(options.log_file, error)) return false;
    // The observer holds a reference to the log, so the log must live as long as the drive can
    // still report events.
    drive.set_observer([&log](LineEvent event, std::string_view text, std::int64_t ns) {
      log.Write(event, text, ns);
    });
  }
  drive.values() = std::move(values);
  drive.set_bps(options.bps);
  drive.set_takes_first_rate(options.takes_first_rate);
  drive.set_fault(options.fault);
  drive.set_keep_received_lines(false);
  return true;
}

}  // namespace korax::sim
