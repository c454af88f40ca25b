// The fleet commands, each run on a line already chosen; each returns its exit status or fails
// the command (CommandFailure) with the status and the line for the standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_files.hpp"
#include "cli/command_run.hpp"
#include "values/value_table.hpp"

namespace korax {

// backup, table backup: the table read from the drive, saved as record S+SERIAL.
int Backup(CommandRun& run, ValueTable& table, std::string_view file, std::string_view serial);
// How backup tells a save that failed (a file error), and a save whose directory was not
// synced (empty when it was); a fleet run's saves tell them alike.
[[noreturn]] void FailedSave(CommandRun& run, const CommandFile& file);
std::string UnsyncedWarning(const SaveReport& report);
// restore, table restore: a record sent as the tool sends it, then read back and compared.
int Restore(CommandRun& run, ValueTable& table, std::string_view file, std::string_view serial);
// diff, table diff: the drive's table against a record, by F4's rule.
int DiffWithDrive(CommandRun& run, ValueTable& table, std::string_view file,
                  std::string_view serial);
// diff, table diff with two records of the kind: no drive.
int DiffRecords(CommandRun& run, const ValueKind& kind, std::string_view file,
                std::string_view serial, std::string_view file2, std::string_view serial2);
// status: the fifteen status items of F8, decoded.
int Status(CommandRun& run);
// send: F6's transfer of a whole file, or of one record of a parameter file.
int Send(CommandRun& run, std::string_view file, const std::string_view* serial);
// records: what a record file holds.
int Records(CommandRun& run, std::string_view file);
// monitor: a command sent again and again, or the drive's stream, as CSV rows.
int Monitor(CommandRun& run);
// fleet check|backup|diff|status FILE: a plant's inventory read and checked, each fault on a
// line of its own, then the run; and the job a run starts for one of its drives.
int Fleet(CommandRun& run, const std::vector<std::string>& args);

}  // namespace korax
