// The simulated drive's options: fault names, rates, the drive set up.
#include "sim/sim_options.hpp"

#include <array>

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

}  // namespace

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
