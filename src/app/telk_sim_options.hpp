// telk-sim's command line: the drive it runs and the link it makes, its help and version.
#pragma once

#include <span>
#include <string>

#include "sim/sim_options.hpp"

namespace korax::sim {

enum class SimAction {
  kRun,
  kHelp,
  kVersion,
  kError,  // `error` says why; exit status 2
};

struct TelkSimCommand {
  SimAction action = SimAction::kRun;
  std::string error;
  SimOptions drive;
  std::string link;  // --link: also a symbolic link to the device here; empty: none
};

// telk-sim's arguments after the program name.
TelkSimCommand ParseTelkSimOptions(std::span<const char* const> args);
// The --help text.
std::string TelkSimHelpText();
// The --version line, with its line feed.
std::string TelkSimVersionText();

}  // namespace korax::sim
