// The fleet commands, each run on a line already chosen; each returns its exit status or fails
// the command (CommandFailure) with the status and the line for the standard error. A command
// on values, and the status, has a core that gives back what it found as data and prints
// nothing, for a caller that reports it otherwise (a fleet run's drive).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_files.hpp"
#include "cli/command_run.hpp"
#include "status/status_items.hpp"
#include "values/value_table.hpp"

namespace korax {

// backup, table backup: the table read from the drive, saved as record S+SERIAL.
int Backup(CommandRun& run, ValueTable& table, std::string_view file, std::string_view serial);
// Its core, which prints nothing: what would stop the save checked before the drive is read,
// the drive read into `table`, the record appended, or replaced with --replace (else the
// command fails); how it was saved.
struct BackupSaved {
  bool replaced = false;  // replaced (else appended)
  bool beside = false;    // appended by a replace: no header line is the serial number whole
  std::string backup;     // the file before it, where a replace keeps it
  std::string warning;    // a directory that could not be synced; empty when it was
};
BackupSaved BackupRecord(CommandRun& run, ValueTable& table, const CommandFile& file,
                         const SerialKey& key);
// What stops a save, told before the drive is asked: fails the command (a file error, with
// `undone` behind the reason) when `path` could not be written.
void FailUnlessWritable(Disk& disk, const std::string& path, const std::string& shown,
                        std::string_view undone = "");
// How backup tells a save that failed (a file error), and a save whose directory was not
// synced (empty when it was); a fleet run's saves tell them alike. SaveFailure is the failed
// save's "cannot write FILE: REASON", for a command that did something else instead.
[[noreturn]] void FailedSave(CommandRun& run, const CommandFile& file);
std::string SaveFailure(CommandRun& run, const CommandFile& file);
std::string UnsyncedWarning(const SaveReport& report);
// restore, table restore: the drive's set saved as an undo record, then a record sent as the
// tool sends it, read back and compared; with --dry-run only what would change.
int Restore(CommandRun& run, ValueTable& table, std::string_view file, std::string_view serial);
// Its core, which prints nothing: what changed (or would change), the undo record, and the
// values read back that differ from those sent.
struct RestoreDone {
  explicit RestoreDone(const ValueKind& kind)
      : changes(kind, "before", "after"), not_as_sent(kind, "sent", "read") {}
  DifferenceTable changes;          // the drive's values before and after (the record's, dry)
  DifferenceTable not_as_sent;      // the values read back other than they were sent
  std::optional<CommandFile> undo;  // where the set before it was saved; none in a dry run
  std::string warning;              // the undo record's directory was not synced; empty when it was
};
RestoreDone RestoreRecord(CommandRun& run, ValueTable& table, const CommandFile& file,
                          const SerialKey& key);
// diff, table diff: the drive's table against a record, by F4's rule.
int DiffWithDrive(CommandRun& run, ValueTable& table, std::string_view file,
                  std::string_view serial);
// Its core, which prints nothing: the drive read into `table`, the values that differ from the
// record's.
DifferenceTable DiffWithDriveRecord(CommandRun& run, ValueTable& table, const CommandFile& file,
                                    const SerialKey& key);
// diff, table diff with two records of the kind: no drive.
int DiffRecords(CommandRun& run, const ValueKind& kind, std::string_view file,
                std::string_view serial, std::string_view file2, std::string_view serial2);
// status: the fifteen status items of F8, decoded.
int Status(CommandRun& run);
// Its core: the line set, the fifteen asked as F8 asks them, each answer as the drive sent it
// (text, or the command fails), in the items' order.
using StatusAnswers = std::array<std::string, kStatusItemCount>;
StatusAnswers ReadStatusAnswers(CommandRun& run);
// "INST", "MODE": a status item as the output names it.
std::string StatusItemName(std::size_t item);
// send: F6's transfer of a whole file, or of one record of a parameter file.
int Send(CommandRun& run, std::string_view file, const std::string_view* serial);
// records: what a record file holds.
int Records(CommandRun& run, std::string_view file);
// ask: each command sent as the terminal sends a line, each answer printed.
int Ask(CommandRun& run);
// monitor: a command sent again and again, or the drive's stream, as CSV rows.
int Monitor(CommandRun& run);
// fleet check|backup|diff|status FILE: a plant's inventory read and checked, each fault on a
// line of its own, then the run; and the job a run starts for one of its drives.
int Fleet(CommandRun& run, const std::vector<std::string>& args);

}  // namespace korax
