// korax's command line and the environment: which devices the ports open, the simulated drive,
// the line log, the printer, the graphics choice and the drive letters.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>

namespace korax {

enum class OptionAction {
  kRun,
  kHelp,
  kVersion,
  kListPorts,
  kError,  // `error` says why; exit status 2
};

inline constexpr int kUsageExitStatus = 2;
inline constexpr std::size_t kDriveLetters = 26;

struct Options {
  OptionAction action = OptionAction::kRun;
  std::string error;
  std::array<std::string, 2> devices{"/dev/ttyS0", "/dev/ttyS1"};  // COM1, COM2
  bool simulate = false;
  std::string sim_values;  // a values file for the simulated drive, or empty
  std::string sim_fault;   // a fault name, checked by the simulated drive; empty is none
  std::string sim_bps;     // --sim-bps, checked by the simulated drive; empty: the PC's rate
  std::string log_file;    // --log: where every byte on the line is recorded, or empty
  std::string graphics;    // KORAX_GRAPHICS, or empty to ask the terminal
  std::string lpt1;        // KORAX_LPT1, or empty for the print queue
  std::array<std::string, kDriveLetters> drive_directories{};  // A: to Z:, empty = current
};

// Looks an environment variable up; null when it is unset.
using EnvLookup = std::function<const char*(const char*)>;

// `args` are the arguments after the program name. Options beat the environment; an empty
// variable counts as unset. One operand is COM1's device, as --com1 (both together are
// refused); it must be a path (hold a '/'), so that no mistyped word is opened as a device.
Options ParseOptions(std::span<const char* const> args, const EnvLookup& env);

// The --help text.
const char* HelpText();
// The --version line, with its line feed.
std::string VersionText();

}  // namespace korax
