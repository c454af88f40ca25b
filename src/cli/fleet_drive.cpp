// A fleet run's drive, read, compared and saved through the commands' own steps: the one
// place where a fleet run calls into them. Backup and diff read the saved records first, then
// the whole drive (its parameters and, where the inventory says so, its table), and only then
// compare and save; a backup saves a set only when it differs or had no record, with the
// previous file kept under the fleet's backup name.
#include "cli/fleet_drive.hpp"

#include <algorithm>
#include <optional>

#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "cli/saved_record.hpp"
#include "fleet/drive_job.hpp"
#include "fleet/drive_report.hpp"
#include "fleet/fleet_files.hpp"
#include "params/parameter_lines.hpp"
#include "records/dos_name.hpp"
#include "records/record_save.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

// One of the drive's tables with its record file.
struct SetOnFile {
  ValueTable& table;
  CommandFile file;
  std::string backup;
  std::optional<SavedRecord> saved;  // none: no record yet
};

SetOnFile OnFile(const DriveJob& job, ValueTable& table) {
  SetOnFile on{table, {}, {}, std::nullopt};
  on.file.name = FleetRecordName(job.drive.name, table.kind.letters);
  on.file.path = job.records + "/" + on.file.name;
  on.file.absolute = AbsolutePath(on.file.path);
  on.file.shown = TerminalSafe(on.file.absolute);
  on.backup = FleetBackupName(on.file.path);
  return on;
}

// The saved record of the drive, or none when its file or its record is not there yet.
std::optional<SavedRecord> SavedOrNone(Disk& disk, const SetOnFile& on, const SerialKey& key) {
  if (disk.files.Facts(on.file.path).kind == FileKind::kMissing) return std::nullopt;
  try {
    return ReadSavedRecord(disk, on.file, key, on.table.kind);
  } catch (const CommandFailure& failure) {
    if (failure.status == kCommandNoRecord) return std::nullopt;
    throw;
  }
}

void FailUnlessWritable(Disk& disk, const std::string& path) {
  if (const std::string why = WhyUnwritable(disk, path); !why.empty()) {
    Fail(kCommandFileError,
         "cannot write " + TerminalSafe(AbsolutePath(path)) + ": " + why + "; nothing saved");
  }
}

void Compare(const SetOnFile& on, std::vector<ValueChange>& changes) {
  const ValueTable& table = on.table;
  const SavedRecord& saved = *on.saved;
  for (int n = 0; n < table.count(); ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (SameValue(table[i], saved.values[i], saved.lengths[i])) continue;
    const std::string_view before(reinterpret_cast<const char*>(saved.values[i].data()),
                                  static_cast<std::size_t>(saved.lengths[i]));
    changes.push_back({&table.kind == &TableValues(), n, std::string(ValueName(table.kind, n)),
                       ShownText(before), ShownValue(table[i])});
  }
}

// Saves the set's record: appended where the file has none, else put in place of the one
// there, the file before it kept as the backup. False when it was not written because the
// drive's values are the record's.
bool Save(CommandRun& run, const SetOnFile& on, const SerialKey& key, bool differs) {
  if (on.saved && !differs) return false;
  if (!on.saved) {
    switch (AppendUnlessFound(run.disk, on.file.path, key, on.table)) {
      case AppendOutcome::kAppended:
        return true;
      case AppendOutcome::kFailed:
        FailedSave(run, on.file);
      case AppendOutcome::kFound:  // saved by another since it was looked at
        break;
    }
  }
  if (ReplaceRecordAt(run.disk, on.file.path, on.backup, key, on.table) ==
      ReplaceOutcome::kFailed) {
    FailedSave(run, on.file);
  }
  return true;
}

void ReadCompareSave(CommandRun& run, const DriveJob& job, DriveReport& report) {
  Disk& disk = run.disk;
  const bool saving = job.command == FleetCommand::kBackup;
  const SerialKey key = SerialKeyOf(job.drive.serial);
  ValueTable parameters(ParameterValues());
  ValueTable table(TableValues());
  std::vector<SetOnFile> sets;
  sets.push_back(OnFile(job, parameters));
  if (job.drive.table) sets.push_back(OnFile(job, table));
  // The records first, and what would stop the saves: told before the drive is asked.
  for (SetOnFile& on : sets) {
    on.saved = SavedOrNone(disk, on, key);
    if (on.saved) {
      FailUnlessWhole(*on.saved, "cannot compare", on.file, key);
    } else if (!saving) {
      Fail(kCommandNoRecord, "no record " + ShownText(key.View()) + " in " + on.file.shown +
                                 " to compare with (fleet backup saves the first)");
    }
    if (saving) {
      FailUnlessWritable(disk, on.file.path);
      FailUnlessWritable(disk, on.backup);
    }
  }

  OpenLine(run);
  for (const SetOnFile& on : sets) {
    ReadFromDrive(run, on.table, saving ? "nothing saved" : "nothing compared");
  }

  bool first = false;
  for (const SetOnFile& on : sets) {
    if (on.saved) {
      Compare(on, report.changes);
    } else {
      first = true;
    }
  }
  report.outcome = first                    ? DriveOutcome::kSaved
                   : report.changes.empty() ? DriveOutcome::kUnchanged
                                            : DriveOutcome::kChanged;
  if (!saving) return;
  std::string written;  // the files saved before one that failed
  for (const SetOnFile& on : sets) {
    const bool of_table = &on.table.kind == &TableValues();
    const bool differs =
        std::any_of(report.changes.begin(), report.changes.end(),
                    [of_table](const ValueChange& c) { return c.table == of_table; });
    try {
      if (!Save(run, on, key, differs)) continue;
    } catch (CommandFailure& failure) {
      if (!written.empty()) failure.message += "; " + written + " is saved";
      throw;
    }
    written = on.file.shown;
    if (const std::string warning = UnsyncedWarning(disk.save_report); !warning.empty()) {
      run.io.Err("korax: warning: " + warning + "\n");
    }
  }
}

// The fifteen items as the status command asks them, their answers as it shows them.
void ReadStatus(CommandRun& run, DriveReport& report) {
  const StatusAnswers answers = ReadStatusAnswers(run);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    report.items.push_back({StatusItemName(i), ShownText(answers[i])});
  }
  report.outcome = DriveOutcome::kRead;
}

}  // namespace

int FleetDriveJob(CommandRun& run) {
  const DriveJob job = DriveJobOf(run.options);
  DriveReport report;
  report.name = job.drive.name;
  report.axis = job.drive.axis;
  report.serial = job.drive.serial;
  const std::int64_t start = run.io.MonotonicNs();
  try {
    if (job.command == FleetCommand::kStatus) {
      ReadStatus(run, report);
    } else {
      ReadCompareSave(run, job, report);
    }
  } catch (const CommandFailure& failure) {
    report.outcome = DriveOutcome::kFailed;
    report.status = failure.status;
    report.error = failure.message;
    report.changes.clear();
    report.items.clear();
  }
  report.seconds = static_cast<double>(run.io.MonotonicNs() - start) / 1e9;
  run.io.Out(DriveJson(report).dump(-1, ' ', false, FleetJson::error_handler_t::replace) + "\n");
  return report.status;
}

}  // namespace korax
