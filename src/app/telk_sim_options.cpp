// telk-sim's command line over the one option table.
#include "app/telk_sim_options.hpp"

#include "app/option_table.hpp"
#include "app/version.hpp"

namespace korax::sim {

namespace {

// The column the help of an option starts at.
constexpr std::size_t kHelpColumn = 17;

}  // namespace

TelkSimCommand ParseTelkSimOptions(std::span<const char* const> args) {
  ParsedOptions parsed;
  TelkSimCommand& c = parsed.telk_sim;
  const std::string error = ParseArguments(args, kProgramTelkSim, parsed);
  if (!error.empty()) {
    c.action = SimAction::kError;
    c.error = error;
  } else if (parsed.Seen(Opt::kDriveHelp)) {
    c.action = SimAction::kHelp;
  } else if (parsed.Seen(Opt::kDriveVersion)) {
    c.action = SimAction::kVersion;
  }
  return std::move(c);
}

std::string TelkSimHelpText() {
  return "Usage: telk-sim [OPTION]...\n"
         "Runs a simulated TELK drive on a new pseudo-terminal and prints the device to open\n"
         "(for example with korax --com1 DEVICE) as its first line.\n"
         "\n" +
         OptionHelp(kProgramTelkSim, 0, kHelpColumn);
}

std::string TelkSimVersionText() {
  std::string text = "telk-sim ";
  text += ProgramVersion();
  text += "\n";
  return text;
}

}  // namespace korax::sim
