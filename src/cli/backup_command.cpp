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

bool HoldsRecord(Korax& k, const CommandFile& file, const SerialKey& key) {
  DosTextReader in;
  return in.Open(k.disk, file.path) && FindSerialRecord(in, key);
}

[[noreturn]] void Refuse(const CommandFile& file, const SerialKey& key) {
  Fail(kCommandNo,
       file.shown + " holds a record " + ShownText(key.View()) + " already; --replace replaces it");
}

void FailUnlessWritable(Korax& k, const std::string& path, const std::string& shown) {
  if (const std::string why = WhyUnwritable(k, path); !why.empty()) {
    Fail(kCommandFileError, "cannot write " + shown + ": " + why);
  }
}

// Why a replace appended: the lookup matched a header that begins with the serial number.
constexpr std::string_view kNotReplaced =
    "no record's serial number is this one whole; a longer one that begins with it was found "
    "and is left as it was";

// Why the save did not happen, as the save's report has it.
std::string WhyNotSaved(CommandRun& run, const CommandFile& file) {
  const SaveReport& report = run.k.disk.save_report;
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
  const std::string why = WhyUnwritable(run.k, report.path.empty() ? file.path : report.path);
  return why.empty() ? "the new file could not be written whole" : why;
}

}  // namespace

[[noreturn]] void FailedSave(CommandRun& run, const CommandFile& file) {
  const std::string& about = run.k.disk.save_report.path;
  Fail(kCommandFileError,
       "cannot write " + (about.empty() ? file.shown : TerminalSafe(AbsolutePath(about))) + ": " +
           WhyNotSaved(run, file) + "; the file is as it was, nothing saved");
}

// A save that is made but whose directory could not be synced: the rename is done, yet a
// crash may still undo it.
std::string UnsyncedWarning(const SaveReport& report) {
  if (!report.unsynced) return {};
  return "the directory " + TerminalSafe(AbsolutePath(report.unsynced_directory)) +
         " could not be synced (" + ErrnoReason(report.unsynced_error) +
         "): the record is saved, but a crash of the system may still lose it";
}

int Backup(CommandRun& run, ValueTable& table, std::string_view given, std::string_view serial) {
  const ValueKind& kind = table.kind;
  Korax& k = run.k;
  const SerialKey key = SerialKeyOf(serial);
  const CommandFile file = CommandFileNamed(run, given, kind.letters);
  const std::string backup = BackupPathOf(k, file);
  // What would stop the save is told before the drive is read, not after.
  FailUnlessWritable(k, file.path, file.shown);
  if (run.options.replace) FailUnlessWritable(k, backup, AbsolutePath(backup));
  if (!run.options.replace && HoldsRecord(k, file, key)) Refuse(file, key);

  OpenLine(run);
  ReadFromDrive(run, table, "nothing saved");

  // The whole set is in; only now is the file touched, under the lock between sessions.
  bool replaced = false;
  bool beside = false;  // appended by a replace: no header line is the serial number whole
  switch (AppendUnlessFound(k.disk, file.path, key, table)) {
    case AppendOutcome::kAppended:
      break;
    case AppendOutcome::kFailed:
      FailedSave(run, file);
    case AppendOutcome::kFound:
      if (!run.options.replace) Refuse(file, key);
      switch (ReplaceRecordAt(k.disk, file.path, backup, key, table)) {
        case ReplaceOutcome::kFailed:
          FailedSave(run, file);
        case ReplaceOutcome::kReplaced:
          replaced = true;
          break;
        case ReplaceOutcome::kAppended:
          beside = true;
          break;
      }
      break;
  }

  const std::string warning = UnsyncedWarning(k.disk.save_report);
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
