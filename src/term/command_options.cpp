// The commands' command line: the command's name found among the arguments, its arguments
// counted, and the options checked against what the command takes.
#include "term/command_options.hpp"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "term/option_parser.hpp"

namespace korax {

namespace {

enum Option : std::size_t {
  kCom1,
  kCom2,
  kSimulate,
  kSimValues,
  kSimFault,
  kLog,
  kBps,
  kTimeout,
  kAxis,
  kJson,
  kReplace,
  kLockWait,
  kDriveTimeout,
  kEvery,
  kFor,
  kListen,
  kCsv,
  kHelp,
  kVersion,
};
// --list-ports is the program's own: here "--list" is short for --listen.
constexpr std::array<OptionSpec, kVersion + 1> kOptions = {{
    {"com1", 0, true},          {"com2", 0, true},      {"simulate", 0, false},
    {"sim-values", 0, true},    {"sim-fault", 0, true}, {"log", 0, true},
    {"bps", 0, true},           {"timeout", 0, true},   {"axis", 0, true},
    {"json", 0, false},         {"replace", 0, false},  {"lock-wait", 0, true},
    {"drive-timeout", 0, true}, {"every", 0, true},     {"for", 0, true},
    {"listen", 0, false},       {"csv", 0, true},       {"help", 'h', false},
    {"version", 'V', false},
}};

// A command: its name, the arguments it takes, and how it is written in a usage error.
struct CommandShape {
  std::string_view name;
  // Counts exclude the command's name but include table's job word, so table's 5 is the job and
  // four more.
  int min_args;
  int max_args;
  std::string_view usage;
};
constexpr std::array<CommandShape, 9> kCommands = {{
    {"backup", 2, 2, "korax backup FILE SERIAL [--replace]"},
    {"restore", 2, 2, "korax restore FILE SERIAL"},
    {"diff", 2, 4, "korax diff FILE SERIAL [FILE2 SERIAL2]"},
    {"table", 3, 5, "korax table backup|restore|diff FILE SERIAL [FILE2 SERIAL2]"},
    {"status", 0, 0, "korax status"},
    {"send", 1, 2, "korax send FILE [SERIAL]"},
    {"records", 1, 1, "korax records FILE"},
    {"monitor", 0, 1, "korax monitor COMMAND --every MS | korax monitor [COMMAND] --listen"},
    // Behind "fleet" also "drive" and five more: a fleet run's job for one drive.
    {"fleet", 2, 6, "korax fleet check|backup|diff|status FILE"},
}};

const CommandShape* CommandNamed(std::string_view name) {
  for (const CommandShape& shape : kCommands) {
    if (shape.name == name) return &shape;
  }
  return nullptr;
}

// The option a "--name" or "--name=value" argument stands for: its exact name or the one
// option its start belongs to; null when none or several.
const OptionSpec* LongOption(std::string_view arg) {
  arg.remove_prefix(2);
  // Without '=' find gives npos and substr keeps the whole rest; "log=x" becomes "log".
  arg = arg.substr(0, arg.find('='));
  const OptionSpec* found = nullptr;
  for (const OptionSpec& option : kOptions) {
    const std::string_view name = option.name;
    if (name == arg) return &option;
    if (name.substr(0, arg.size()) != arg) continue;
    // A second match makes the short form ambiguous: "--sim" begins three names and gives null,
    // "--simu" only simulate.
    if (found != nullptr) return nullptr;
    found = &option;
  }
  return found;
}

Options Error(Options o, std::string text) {
  o.action = OptionAction::kError;
  o.error = std::move(text);
  return o;
}

// A number in the whole of `text`, within [low, high].
template <typename Number>
bool NumberIn(std::string_view text, Number low, Number high, Number& value) {
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars stops at the first character that does not fit, so "12x" parses as 12 and only the
  // end test refuses it. Empty and overflowing text set the error. On failure `value` keeps what
  // it had.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  // NaN fails both comparisons, so the negated form refuses it where `parsed < low || parsed >
  // high` would not.
  if (!(parsed >= low && parsed <= high)) return false;  // also NaN
  value = parsed;
  return true;
}

std::string Usage(const CommandShape& shape) { return "usage: " + std::string(shape.usage); }

// Which options the command line gave, for the checks of what each command takes.
struct Seen {
  bool json = false;
  bool replace = false;
  bool lock_wait = false;
  bool drive_timeout = false;
  bool monitor = false;
  bool line = false;  // --com1, --com2, --bps, --axis, --log or --simulate: one drive's line
};

// What a fleet command's arguments and options must be: check, backup, diff and status take
// an inventory and the drives' lines from it; the job a run starts for one drive (drive
// COMMAND RECORDS NAME SERIAL table|no-table) is given its line.
std::string CheckFleet(const CommandShape& shape, const CommandOptions& c, const Seen& seen,
                       bool com1_seen) {
  const std::string& job = c.args[0];
  if (job == "drive") {
    const bool shaped = c.args.size() == 6 &&
                        (c.args[1] == "backup" || c.args[1] == "diff" || c.args[1] == "status") &&
                        (c.args[5] == "table" || c.args[5] == "no-table");
    if (!shaped || !com1_seen || seen.json || seen.drive_timeout) {
      return "fleet drive is the job a fleet run starts for one of its drives";
    }
    return {};
  }
  const bool run = job == "backup" || job == "diff" || job == "status";
  if (job != "check" && !run) {
    return "unknown fleet command '" + job + "' (check, backup, diff or status)";
  }
  if (c.args.size() != 2) return Usage(shape);
  if (seen.line) {
    return "fleet " + job +
           " takes each drive's line from the inventory: --com1, --com2, --bps, --axis, --log "
           "and --simulate are not for it";
  }
  if (!run && seen.json) return "--json is not for fleet check";
  if (!run && seen.drive_timeout)
    return "--drive-timeout is only for fleet backup, diff and status";
  if (seen.lock_wait && job != "backup") {
    return "--lock-wait is only for backup, table backup and fleet backup";
  }
  return {};
}

// What the command's arguments and options must be besides their count.
std::string CheckCommand(const CommandShape& shape, const CommandOptions& c, const Seen& seen,
                         bool com1_seen) {
  const std::string_view name = shape.name;
  const bool is_table = name == "table";
  const std::string_view job = is_table ? std::string_view(c.args[0]) : name;
  if (is_table && job != "backup" && job != "restore" && job != "diff") {
    return "unknown table command '" + c.args[0] + "' (backup, restore or diff)";
  }
  if (seen.replace && job != "backup") return "--replace is only for backup and table backup";
  if (name != "monitor" && seen.monitor) {
    return "--every, --for, --listen and --csv are only for monitor";
  }
  if (name == "fleet") return CheckFleet(shape, c, seen, com1_seen);
  if (seen.drive_timeout) return "--drive-timeout is only for fleet backup, diff and status";
  const std::size_t count = c.args.size() - (is_table ? 1 : 0);
  if (job == "diff" && count != 2 && count != 4) return Usage(shape);
  if (!c.axis.empty() && (name == "records" || (job == "diff" && count == 4))) {
    return "--axis names a drive on the line; " +
           std::string(name == "records" ? "records" : "a diff of two records") + " asks no drive";
  }
  if ((job == "backup" || job == "restore") && count != 2) return Usage(shape);
  if (seen.lock_wait && job != "backup") {
    return "--lock-wait is only for backup, table backup and fleet backup";
  }
  if (name != "monitor") return {};
  if (seen.json) return "monitor writes CSV rows; --json is not for monitor";
  if (c.listen == (c.every_ms > 0)) return Usage(shape);
  if (!c.listen && c.args.empty()) return Usage(shape);
  return {};
}

}  // namespace

bool IsAxisName(std::string_view name) {
  if (name.empty() || name.size() > kMaxAxisName) return false;
  for (const char c : name) {
    if (c <= ' ' || c > '~' || c == ':') return false;
  }
  return true;
}

bool NamesACommand(std::span<const char* const> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i] != nullptr ? args[i] : "";
    // The size test comes first, so a trailing "--" reads nothing past the span.
    if (arg == "--") return i + 1 < args.size() && CommandNamed(args[i + 1]) != nullptr;
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      const OptionSpec* option = LongOption(arg);
      // Steps over a value in its own argument: in `--log backup status` the command is status.
      // With "--log=backup" there is nothing to skip.
      if (option != nullptr && option->takes_value && arg.find('=') == std::string_view::npos) ++i;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') continue;  // -h, -V: no value
    return CommandNamed(arg) != nullptr;
  }
  return false;
}

Options ParseCommandLine(std::span<const char* const> args, Options o) {
  CommandOptions& c = o.command;
  const CommandShape* shape = nullptr;
  bool help = false;
  bool version = false;
  bool com1_seen = false;
  bool com2_seen = false;
  bool bps_seen = false;
  bool sim_option_seen = false;
  Seen seen;
  const std::string error = ParseArguments(
      args, kOptions,
      [&](std::size_t option, std::string_view value) -> std::string {
        switch (static_cast<Option>(option)) {
          case kCom1:
            o.devices[0] = value;
            com1_seen = true;
            break;
          case kCom2:
            o.devices[1] = value;
            com2_seen = true;
            break;
          case kSimulate:
            o.simulate = true;
            break;
          case kSimValues:
            o.sim_values = value;
            sim_option_seen = true;
            break;
          case kSimFault:
            o.sim_fault = value;
            sim_option_seen = true;
            break;
          case kLog:
            o.log_file = value;
            break;
          case kBps:
            bps_seen = true;
            if (!NumberIn(value, 1200, 9600, c.bps) ||
                (c.bps != 1200 && c.bps != 4800 && c.bps != 9600)) {
              return "unknown bit rate '" + std::string(value) + "' (1200, 4800 or 9600)";
            }
            break;
          case kTimeout:
            if (!NumberIn(value, 0.001, 3600.0, c.answer_limit_seconds)) {
              return "--timeout wants seconds, more than 0 and at most 3600, not '" +
                     std::string(value) + "'";
            }
            break;
          case kAxis:
            if (!IsAxisName(value)) {
              return "--axis wants a drive's axis name, 1 to " + std::to_string(kMaxAxisName) +
                     " characters without blanks or a colon, not '" + std::string(value) + "'";
            }
            c.axis = value;
            break;
          case kJson:
            c.json = seen.json = true;
            break;
          case kReplace:
            c.replace = seen.replace = true;
            break;
          case kLockWait:
            seen.lock_wait = true;
            if (!NumberIn(value, 0.0, 3600.0, c.lock_wait_seconds)) {
              return "--lock-wait wants seconds, 0 to 3600, not '" + std::string(value) + "'";
            }
            break;
          case kDriveTimeout:
            seen.drive_timeout = true;
            if (!NumberIn(value, 0.001, 86'400.0, c.drive_timeout_seconds)) {
              return "--drive-timeout wants seconds, more than 0 and at most 86400, not '" +
                     std::string(value) + "'";
            }
            break;
          case kEvery:
            seen.monitor = true;
            if (!NumberIn(value, 1L, 86'400'000L, c.every_ms)) {
              return "--every wants milliseconds, 1 to 86400000, not '" + std::string(value) + "'";
            }
            break;
          case kFor:
            seen.monitor = true;
            if (!NumberIn(value, 0.001, 1e9, c.for_seconds)) {
              return "--for wants seconds, more than 0, not '" + std::string(value) + "'";
            }
            break;
          case kListen:
            c.listen = seen.monitor = true;
            break;
          case kCsv:
            c.csv = value;
            seen.monitor = true;
            break;
          case kHelp:
            help = true;
            break;
          case kVersion:
            version = true;
            break;
        }
        return {};
      },
      [&](std::string_view argument) -> std::string {
        if (shape == nullptr) {
          shape = CommandNamed(argument);
          if (shape != nullptr) {
            c.name = argument;
            return {};
          }
          return "unexpected argument '" + std::string(argument) + "'";
        }
        if (static_cast<int>(c.args.size()) == shape->max_args) {
          return "unexpected argument '" + std::string(argument) + "' (" + Usage(*shape) + ")";
        }
        c.args.emplace_back(argument);
        return {};
      });
  if (!error.empty()) return Error(std::move(o), error);
  if (help) {
    o.action = OptionAction::kHelp;
    return o;
  }
  if (version) {
    o.action = OptionAction::kVersion;
    return o;
  }
  if (shape == nullptr) return Error(std::move(o), "no command given");
  if (sim_option_seen && !o.simulate) {
    return Error(std::move(o), "--sim-values and --sim-fault need --simulate");
  }
  if (static_cast<int>(c.args.size()) < shape->min_args) return Error(std::move(o), Usage(*shape));
  seen.line =
      com1_seen || com2_seen || bps_seen || !c.axis.empty() || !o.log_file.empty() || o.simulate;
  const std::string wrong = CheckCommand(*shape, c, seen, com1_seen);
  if (!wrong.empty()) return Error(std::move(o), wrong);
  // Only --com2 on the command line: the drive is on COM2.
  c.port_index = com2_seen && !com1_seen ? 1 : 0;
  o.action = OptionAction::kCommand;
  return o;
}

}  // namespace korax
