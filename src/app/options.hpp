// korax's command line and the environment: which devices the ports open, the simulated drive,
// the line log, the printer, the graphics choice and the drive letters; a command and its
// options.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "disk/disk.hpp"
#include "sim/sim_options.hpp"

namespace korax {

enum class OptionAction {
  kRun,
  kCommand,  // a fleet command (korax backup ...), run without a terminal
  kHelp,
  kVersion,
  kListPorts,
  kError,  // `error` says why; exit status 2
};

inline constexpr int kUsageExitStatus = 2;

// --- the fleet commands ---
// What `korax backup FILE SERIAL` and its like ask for: the command's name and arguments, and
// the options that only the commands take.
inline constexpr double kDefaultAnswerLimitSeconds = 3;
// Long enough for another korax's save, short enough that a cron job held up by a program that
// keeps the file locked fails the same night.
inline constexpr double kDefaultLockWaitSeconds = 5;
// A fleet run's limit for one drive: a whole backup with the table takes about 12 s at
// 1200 bps, so a drive that is still at it after five times that is stuck.
inline constexpr double kDefaultDriveTimeoutSeconds = 60;

struct CommandOptions {
  std::string name;               // backup, restore, diff, table, status, send, records, monitor,
                                  // fleet
  std::vector<std::string> args;  // the arguments behind the name, in their order
  int port_index = 0;             // COM2 when --com2 was given and --com1 was not
  int bps = 1200;                 // the line's rate, as the bit-rate prompt sets it
  bool json = false;              // one JSON document in place of the text
  bool replace = false;           // backup: an existing record may be replaced
  bool dry_run = false;           // restore: what would change read and shown, nothing sent
  double answer_limit_seconds = kDefaultAnswerLimitSeconds;  // --timeout, for each answer
  // --axis: the drive addressed on a line of several, its name put with a colon ahead of every
  // line sent; empty: none.
  std::string axis;
  double lock_wait_seconds = kDefaultLockWaitSeconds;  // --lock-wait: for a file another holds
  double drive_timeout_seconds = kDefaultDriveTimeoutSeconds;  // --drive-timeout: fleet runs
  // monitor
  long every_ms = 0;       // --every: a command this often; 0 when not given
  double for_seconds = 0;  // --for: how long; 0 until stopped
  bool listen = false;     // --listen: the drive's stream, no command repeated
  std::string csv;         // --csv: where the rows go; empty: the standard output
};
// --- end of the fleet commands ---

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
  CommandOptions command;                                      // with kCommand
};

// Looks an environment variable up; null when it is unset.
using EnvLookup = std::function<const char*(const char*)>;

// `args` are the arguments after the program name. Options beat the environment; an empty
// variable counts as unset. One operand is COM1's device, as --com1 (both together are
// refused); it must be a path (hold a '/'), so that no mistyped word is opened as a device.
Options ParseOptions(std::span<const char* const> args, const EnvLookup& env);

// The simulated drive that --simulate asks for: its fault, values file and rate checked before
// anything starts; why it cannot be used (a usage error), or "".
std::string CheckSimulatedDrive(const Options& options, sim::SimOptions& sim);

// The --help text.
std::string HelpText();
// The --version line, with its line feed.
std::string VersionText();

}  // namespace korax
