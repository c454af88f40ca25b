// Every option of korax, of its commands and of telk-sim in one table: its name, its one-letter
// form, its value, the programs that take it, its help line and what it sets; the one parser
// that reads a command line by it, over getopt_long ("--name VALUE" and "--name=VALUE", unique
// abbreviations of a long name, "--" ends the options); the help lines made from it; and the
// usage error as both programs print it.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/options.hpp"
#include "app/telk_sim_options.hpp"

namespace korax {

// The programs an option is for, as bits: korax itself (the terminal), korax's commands, and
// telk-sim.
inline constexpr std::uint8_t kProgramKorax = 1;
inline constexpr std::uint8_t kProgramCommands = 2;
inline constexpr std::uint8_t kProgramTelkSim = 4;

// Each option, by name; the table holds them in this order.
enum class Opt : std::uint8_t {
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
  kRateAtPrompt,
  kBps,
  kTimeout,
  kAxis,
  kReplace,
  kDryRun,
  kLockWait,
  kDriveTimeout,
  kJson,
  kEvery,
  kListen,
  kFor,
  kCsv,
  kDriveValues,
  kDriveBps,
  kDriveFault,
  kUnaskedAfter,
  kBus,
  kDriveLog,
  kLink,
  kDriveHelp,
  kDriveVersion,
};
inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(Opt::kDriveVersion) + 1;

// What a command line sets, option by option: korax's options or telk-sim's, and which options
// were given.
struct ParsedOptions {
  Options korax;
  sim::TelkSimCommand telk_sim;
  std::bitset<kOptionCount> seen;
  bool Seen(Opt option) const { return seen[static_cast<std::size_t>(option)]; }
};

struct OptionEntry {
  Opt id;
  const char* name;       // the long name without its dashes
  char short_name;        // a one-letter form ("-h"), or 0 for none
  const char* value;      // what the help calls its value ("DEVICE"); null: it takes none
  std::uint8_t programs;  // kProgramKorax, kProgramCommands, kProgramTelkSim
  // Its help line, further lines behind '\n'; null: not in the help.
  const char* help;
  // Takes the value ("" for an option without one); returns why it cannot be used, or "".
  std::string (*take)(ParsedOptions& parsed, std::string_view value);
};

// Every option, in the order the help lists them and an ambiguous start names them.
std::span<const OptionEntry> OptionTable();
// The option that a "--name" or "--name=value" argument stands for among `program`'s: its exact
// name or the one option its start belongs to; null when none or several.
const OptionEntry* LongOption(std::string_view arg, std::uint8_t program);

// Takes an argument that is not an option (an operand), in its place among the options, and
// after "--" every argument that follows. Returns why it cannot be used, or "" to go on.
using OperandTaker = std::function<std::string(std::string_view operand)>;

// Reads `args`, the arguments after the program's name, by `program`'s options, each taken in
// its order into `parsed` and marked seen. Returns "" when every argument was taken, otherwise
// the first reason it stopped: an unknown or ambiguous option, a value missing (an empty value
// counts as missing) or given to an option without one, an argument that is not an option
// when there is no `operand` taker (also after "--"), or what a taker said. Not reentrant:
// getopt_long keeps its place in globals.
std::string ParseArguments(std::span<const char* const> args, std::uint8_t program,
                           ParsedOptions& parsed, const OperandTaker& operand = {});

// The help lines of the options for a program of `include` and for none of `exclude`, in table
// order: two spaces, the option with its value, and its help from `column` (on a line of its
// own when the option leaves no room), its further lines indented as far.
std::string OptionHelp(std::uint8_t include, std::uint8_t exclude, std::size_t column);

// The usage error as both programs print it on the standard error, before exit status 2.
std::string UsageErrorText(std::string_view program, std::string_view error);

}  // namespace korax
