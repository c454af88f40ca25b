// The fleet commands' dispatch and their failures.
#include "cli/command_session.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "app/option_table.hpp"
#include "cli/command_failure.hpp"
#include "cli/commands.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

using Args = std::vector<std::string>;

struct CommandEntry {
  std::string_view name;
  int (*run)(CommandRun& run, const Args& args);
};

// The three commands on a table; the table's start with its own name ahead of them.
int OnTable(CommandRun& run, ValueTable& table, std::string_view job, const Args& args,
            std::size_t first) {
  const std::string_view file = args[first];
  const std::string_view serial = args[first + 1];
  if (job == "backup") return Backup(run, table, file, serial);
  if (job == "restore") return Restore(run, table, file, serial);
  if (args.size() == first + 4) {
    return DiffRecords(run, table.kind, file, serial, args[first + 2], args[first + 3]);
  }
  return DiffWithDrive(run, table, file, serial);
}

// The three commands on a table of the kind, the table the command's own.
template <const ValueKind& (*Kind)()>
int OnKind(CommandRun& run, std::string_view job, const Args& args, std::size_t first) {
  ValueTable table(Kind());
  return OnTable(run, table, job, args, first);
}

constexpr std::array<CommandEntry, 10> kCommands{{
    {"backup",
     [](CommandRun& r, const Args& a) { return OnKind<ParameterValues>(r, "backup", a, 0); }},
    {"restore",
     [](CommandRun& r, const Args& a) { return OnKind<ParameterValues>(r, "restore", a, 0); }},
    {"diff", [](CommandRun& r, const Args& a) { return OnKind<ParameterValues>(r, "diff", a, 0); }},
    {"table", [](CommandRun& r, const Args& a) { return OnKind<TableValues>(r, a[0], a, 1); }},
    {"status", [](CommandRun& r, const Args&) { return Status(r); }},
    {"send",
     [](CommandRun& r, const Args& a) {
       const std::string_view serial = a.size() > 1 ? std::string_view(a[1]) : "";
       return Send(r, a[0], a.size() > 1 ? &serial : nullptr);
     }},
    {"records", [](CommandRun& r, const Args& a) { return Records(r, a[0]); }},
    {"ask", [](CommandRun& r, const Args&) { return Ask(r); }},
    {"monitor", [](CommandRun& r, const Args&) { return Monitor(r); }},
    {"fleet", [](CommandRun& r, const Args& a) { return Fleet(r, a); }},
}};

}  // namespace

int RunCommand(const Options& options, const CommandPlatform& platform, CommandIo& io) {
  const CommandOptions& command = options.command;
  AnswerWatch watch(platform.port, platform.waiter, platform.clock, command.answer_limit_seconds);
  // A command has no screen beside which to tell the line and long work: it tells nobody.
  WorkStatus untold;
  DriveLine line(watch, platform.clock, watch, untold);
  line.port_index = command.port_index;
  // Unattended, a command ends a half line left by others and stops at the first answer that
  // is out of step, rather than take it for a value.
  line.manner.end_half_line = true;
  line.manner.stop_out_of_step = true;
  // The options take an axis name of 11 characters at most: with its colon it fits.
  const std::string address = command.axis.empty() ? "" : command.axis + ":";
  line.manner.address_length = std::min(address.size(), line.manner.address.size());
  std::copy_n(address.begin(), line.manner.address_length, line.manner.address.begin());
  Disk disk(platform.files, platform.clock, watch);
  disk.drive_directories = options.drive_directories;
  disk.lock_wait_ticks =
      static_cast<std::uint32_t>(command.lock_wait_seconds * kTicksPerSecond + 0.999);
  ProgressLine progress(io);
  CommandRun run{command, line, disk, io, watch, progress};
  try {
    for (const CommandEntry& entry : kCommands) {
      if (entry.name == command.name) return entry.run(run, command.args);
    }
    Fail(kCommandUsage, "unknown command '" + command.name + "'");
  } catch (const CommandFailure& failure) {
    progress.End();
    io.Err(failure.status == kCommandUsage ? UsageErrorText("korax", failure.message)
                                           : "korax: " + TerminalSafe(failure.message) + "\n");
    return failure.status;
  } catch (const std::bad_alloc&) {
    throw;  // memory that runs out ends korax with its one line
  } catch (const std::exception& error) {
    // A fault of the program's own: its one line, and the run's end as for any failure.
    progress.End();
    io.Err("korax: internal error: " + TerminalSafe(error.what()) + "\n");
    return kCommandInternalError;
  }
}

}  // namespace korax
