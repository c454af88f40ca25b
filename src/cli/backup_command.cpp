// backup: the drive's set read whole, then saved as a record as F3 saves it, appended or (with
// --replace) replaced, never asked about. Nothing touches the file before the read is whole.
#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "records/dos_name.hpp"
#include "records/record_save.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

bool HoldsRecord(Disk& disk, const CommandFile& file, const SerialKey& key) {
  DosTextReader in;
  return in.Open(disk, file.path) && static_cast<bool>(FindSerialRecord(in, key));
}

[[noreturn]] void Refuse(const CommandFile& file, const SerialKey& key) {
  Fail(kCommandNo,
       file.shown + " holds a record " + ShownText(key.View()) + " already; --replace replaces it");
}

// Why a replace appended: the lookup matched a header that begins with the serial number.
constexpr std::string_view kNotReplaced =
    "no record's serial number is this one whole; a longer one that begins with it was found "
    "and is left as it was";

// Why the save did not happen, as the save's report has it.
std::string WhyNotSaved(CommandRun& run, const CommandFile& file) {
  const SaveReport& report = run.disk.save_report;
  switch (report.problem) {
    case SaveProblem::kLocked:
      return "locked by another program, which kept it for the " +
             LimitText(run.options.lock_wait_seconds) + " --lock-wait allows";
    case SaveProblem::kFailedCall:
      if (report.error != 0) return ErrnoReason(report.error);
      break;
    case SaveProblem::kNotRegular:
      return "not a regular file";
    case SaveProblem::kNotReadBack:
      return "the new file would not give the record back to a lookup";
    case SaveProblem::kBackupIsFile:
      return "the backup's name leads to the file itself";
    case SaveProblem::kNone:
      break;
  }
  const std::string why = WhyUnwritable(run.disk, report.path.empty() ? file.path : report.path);
  return why.empty() ? "the new file could not be written whole" : why;
}

}  // namespace

void FailUnlessWritable(Disk& disk, const std::string& path, const std::string& shown,
                        std::string_view undone) {
  if (const std::string why = WhyUnwritable(disk, path); !why.empty()) {
    Fail(kCommandFileError, "cannot write " + shown + ": " + why + std::string(undone));
  }
}

std::string SaveFailure(CommandRun& run, const CommandFile& file) {
  const std::string& about = run.disk.save_report.path;
  return "cannot write " + (about.empty() ? file.shown : TerminalSafe(AbsolutePath(about))) + ": " +
         WhyNotSaved(run, file);
}

[[noreturn]] void FailedSave(CommandRun& run, const CommandFile& file) {
  Fail(kCommandFileError, SaveFailure(run, file) + "; the file is as it was, nothing saved");
}

// A save that is made but whose directory could not be synced: the rename is done, yet a
// crash may still undo it.
std::string UnsyncedWarning(const SaveReport& report) {
  if (!report.unsynced) return {};
  return "the directory " + TerminalSafe(AbsolutePath(report.unsynced_directory)) +
         " could not be synced (" + ErrnoReason(report.unsynced_error) +
         "): the record is saved, but a crash of the system may still lose it";
}

BackupSaved BackupRecord(CommandRun& run, ValueTable& table, const CommandFile& file,
                         const SerialKey& key) {
  Disk& disk = run.disk;
  BackupSaved saved;
  saved.backup = BackupPathOf(disk, file);
  const std::string& backup = saved.backup;
  // What would stop the save is told before the drive is read, not after.
  FailUnlessWritable(disk, file.path, file.shown);
  if (run.options.replace) FailUnlessWritable(disk, backup, AbsolutePath(backup));
  if (!run.options.replace && HoldsRecord(disk, file, key)) Refuse(file, key);

  OpenLine(run);
  ReadFromDrive(run, table, "nothing saved");

  // The whole set is in; only now is the file touched, under the lock between sessions.
  switch (AppendUnlessFound(disk, file.path, key, table)) {
    case AppendOutcome::kAppended:
      break;
    case AppendOutcome::kFailed:
      FailedSave(run, file);
    case AppendOutcome::kFound:
      if (!run.options.replace) Refuse(file, key);
      switch (ReplaceRecordAt(disk, file.path, backup, key, table)) {
        case ReplaceOutcome::kFailed:
          FailedSave(run, file);
        case ReplaceOutcome::kReplaced:
          saved.replaced = true;
          break;
        case ReplaceOutcome::kAppended:
          saved.beside = true;
          break;
      }
      break;
  }
  saved.warning = UnsyncedWarning(disk.save_report);
  return saved;
}

int Backup(CommandRun& run, ValueTable& table, std::string_view given, std::string_view serial) {
  const ValueKind& kind = table.kind;
  const SerialKey key = SerialKeyOf(serial);
  const CommandFile file = CommandFileNamed(run, given, kind.letters);
  const BackupSaved saved = BackupRecord(run, table, file, key);
  const bool replaced = saved.replaced;
  const bool beside = saved.beside;
  const std::string& backup = saved.backup;
  const std::string& warning = saved.warning;
  if (run.options.json) {
    Json document = DriveDocument(run, CommandName(kind, "backup"));
    document["file"] = file.absolute;
    document["serial"] = ShownSerial(key);
    document["saved"] = replaced ? "replaced" : "appended";
    if (replaced || beside) document["backup"] = AbsolutePath(backup);
    if (beside) document["not_replaced"] = kNotReplaced;
    if (!warning.empty()) document["warning"] = warning;
    Json values = Json::array();
    for (int n = 0; n < kind.count; ++n) {
      Json value{{"number", n}};
      if (!kind.names.empty()) value["name"] = ValueName(kind, n);
      value["value"] = ShownValue(table[static_cast<std::size_t>(n)]);
      values.push_back(std::move(value));
    }
    document[std::string(kind.items)] = std::move(values);
    PrintJson(run, document);
  } else {
    std::string text = ShownText(key.View()) + " saved to " + file.shown + " (" +
                       (replaced ? "replaced" : "appended") + ", " + std::to_string(kind.count) +
                       " " + std::string(kind.items);
    if (beside) text += "; not replaced: " + std::string(kNotReplaced);
    if (replaced || beside) {
      text += "; the file before it is " + TerminalSafe(AbsolutePath(backup));
    }
    run.io.Out(text + ")\n");
  }
  if (!warning.empty()) run.io.Err("korax: warning: " + warning + "\n");
  return kCommandDone;
}

}  // namespace korax
