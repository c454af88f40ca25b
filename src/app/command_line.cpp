// The commands' command line: the command's name found among the arguments, its arguments
// counted, and the options checked against what the command takes.
#include "app/command_line.hpp"

#include <array>
#include <string>
#include <string_view>

#include "app/option_table.hpp"

namespace korax {

namespace {

// The most commands one ask (or one monitor row) takes: the 64 parameters at once, with room.
constexpr int kMaxCommandsAsked = 100;

// A command: its name, the arguments it takes, and how it is written in a usage error.
struct CommandShape {
  std::string_view name;
  int min_args;
  int max_args;
  std::string_view usage;
};
constexpr std::array<CommandShape, 10> kCommandShapes = {{
    {"backup", 2, 2, "korax backup FILE SERIAL [--replace]"},
    {"restore", 2, 2, "korax restore FILE SERIAL [--dry-run]"},
    {"diff", 2, 4, "korax diff FILE SERIAL [FILE2 SERIAL2]"},
    {"table", 3, 5, "korax table backup|restore|diff FILE SERIAL [FILE2 SERIAL2]"},
    {"status", 0, 0, "korax status"},
    {"send", 1, 2, "korax send FILE [SERIAL]"},
    {"records", 1, 1, "korax records FILE"},
    {"ask", 1, kMaxCommandsAsked, "korax ask COMMAND..."},
    {"monitor", 0, kMaxCommandsAsked,
     "korax monitor COMMAND... --every MS | korax monitor [COMMAND] --listen"},
    // Behind "fleet" also "drive" and five more: a fleet run's job for one drive.
    {"fleet", 2, 6, "korax fleet check|backup|diff|status FILE"},
}};

const CommandShape* CommandNamed(std::string_view name) {
  for (const CommandShape& shape : kCommandShapes) {
    if (shape.name == name) return &shape;
  }
  return nullptr;
}

Options Error(Options o, std::string text) {
  o.action = OptionAction::kError;
  o.error = std::move(text);
  return o;
}

std::string Usage(const CommandShape& shape) { return "usage: " + std::string(shape.usage); }

// Which options the command line gave, for the checks of what each command takes.
struct Seen {
  explicit Seen(const ParsedOptions& parsed)
      : json(parsed.Seen(Opt::kJson)),
        replace(parsed.Seen(Opt::kReplace)),
        dry_run(parsed.Seen(Opt::kDryRun)),
        lock_wait(parsed.Seen(Opt::kLockWait)),
        drive_timeout(parsed.Seen(Opt::kDriveTimeout)),
        monitor(parsed.Seen(Opt::kEvery) || parsed.Seen(Opt::kFor) || parsed.Seen(Opt::kListen) ||
                parsed.Seen(Opt::kCsv)),
        line(parsed.Seen(Opt::kCom1) || parsed.Seen(Opt::kCom2) || parsed.Seen(Opt::kBps) ||
             !parsed.korax.command.axis.empty() || !parsed.korax.log_file.empty() ||
             parsed.korax.simulate) {}
  bool json;
  bool replace;
  bool dry_run;
  bool lock_wait;
  bool drive_timeout;
  bool monitor;
  bool line;  // --com1, --com2, --bps, --axis, --log or --simulate: one drive's line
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
  if (seen.dry_run && job != "restore") return "--dry-run is only for restore and table restore";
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
  if (seen.json && !c.csv.empty()) {
    return "--csv is for CSV rows; the JSON lines of --json go to the standard output";
  }
  if (c.listen == (c.every_ms > 0)) return Usage(shape);
  if (!c.listen && c.args.empty()) return Usage(shape);
  if (c.listen && c.args.size() > 1) return "--listen sends one command at most, to start a stream";
  return {};
}

}  // namespace

bool NamesACommand(std::span<const char* const> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i] != nullptr ? args[i] : "";
    if (arg == "--") return i + 1 < args.size() && CommandNamed(args[i + 1]) != nullptr;
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      const OptionEntry* option = LongOption(arg, kProgramCommands);
      if (option != nullptr && option->value != nullptr &&
          arg.find('=') == std::string_view::npos) {
        ++i;
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') continue;  // -h, -V: no value
    return CommandNamed(arg) != nullptr;
  }
  return false;
}

Options ParseCommandLine(std::span<const char* const> args, ParsedOptions parsed) {
  Options& o = parsed.korax;
  CommandOptions& c = o.command;
  const CommandShape* shape = nullptr;
  const std::string error =
      ParseArguments(args, kProgramCommands, parsed, [&](std::string_view argument) -> std::string {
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
  if (parsed.Seen(Opt::kHelp)) {
    o.action = OptionAction::kHelp;
    return std::move(o);
  }
  if (parsed.Seen(Opt::kVersion)) {
    o.action = OptionAction::kVersion;
    return std::move(o);
  }
  if (shape == nullptr) return Error(std::move(o), "no command given");
  if ((parsed.Seen(Opt::kSimValues) || parsed.Seen(Opt::kSimFault)) && !o.simulate) {
    return Error(std::move(o), "--sim-values and --sim-fault need --simulate");
  }
  if (static_cast<int>(c.args.size()) < shape->min_args) return Error(std::move(o), Usage(*shape));
  const bool com1_seen = parsed.Seen(Opt::kCom1);
  const std::string wrong = CheckCommand(*shape, c, Seen(parsed), com1_seen);
  if (!wrong.empty()) return Error(std::move(o), wrong);
  // Only --com2 on the command line: the drive is on COM2.
  c.port_index = parsed.Seen(Opt::kCom2) && !com1_seen ? 1 : 0;
  o.action = OptionAction::kCommand;
  return std::move(o);
}

}  // namespace korax
