// restore: the drive's set read whole first and saved as an undo record beside the record file,
// then the record sent as the tool's F2 sends a set, then every value read back; what changed
// is told value by value. With --dry-run only the first read and what would change. A record
// that is not whole never goes out, and nothing goes out before the undo record is saved.
#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "cli/saved_record.hpp"
#include "records/record_save.hpp"
#include "values/value_exchange.hpp"
#include "values/value_text.hpp"

namespace korax {

namespace {

// How many names a restore tries for its undo file: one for each restore of the serial number
// from the file within the same second.
constexpr int kUndoNameTries = 100;

// Fails the command unless every value of the record can go to the drive as it was saved.
void CheckWhole(const ValueKind& kind, const SavedRecord& record, const CommandFile& file,
                const SerialKey& key) {
  const std::string what = ShownText(key.View()) + " in " + file.shown;
  FailUnlessWhole(record, "cannot restore", file, key);
  for (int n = 0; n < kind.count; ++n) {
    if (record.lengths[static_cast<std::size_t>(n)] >= static_cast<int>(kValueSlotBytes)) {
      Fail(kCommandFileError, "cannot restore " + what + ": the value of " +
                                  std::string(kind.item) + " " + ValueNamed(kind, n) +
                                  " is longer than the " + std::to_string(kValueSlotBytes - 1) +
                                  " characters a value holds");
    }
  }
}

// Every value whose characters differ between the two sets, as the table's two sides.
void AddDifferences(DifferenceTable& differences, const ValueKind& kind, const ValueSlots& first,
                    const ValueSlots& second) {
  for (int n = 0; n < kind.count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (ValueChars(first[i]) == ValueChars(second[i])) continue;
    differences.Add(n, ShownValue(first[i]), ShownValue(second[i]));
  }
}

// Saves the drive's set, in `table`, as record `key` of a new undo file beside `file`. A name
// already holding that record (a restore of it within the same second) is left as it is and
// the next one taken. Fails the command, with nothing sent, when it cannot be saved.
CommandFile SaveUndoRecord(CommandRun& run, const ValueTable& table, const CommandFile& file,
                           const SerialKey& key, std::int64_t wall_ns) {
  for (int attempt = 1; attempt <= kUndoNameTries; ++attempt) {
    const CommandFile undo = UndoFileOf(file, wall_ns, attempt);
    switch (AppendUnlessFound(run.disk, undo.path, key, table)) {
      case AppendOutcome::kAppended:
        return undo;
      case AppendOutcome::kFound:
        continue;
      case AppendOutcome::kFailed:
        Fail(kCommandFileError,
             "cannot save the undo record: " + SaveFailure(run, undo) + "; nothing sent");
    }
  }
  Fail(kCommandFileError, "cannot save the undo record: " + std::to_string(kUndoNameTries) +
                              " undo files of this second hold " + ShownText(key.View()) +
                              " already; nothing sent");
}

}  // namespace

RestoreDone RestoreRecord(CommandRun& run, ValueTable& table, const CommandFile& file,
                          const SerialKey& key) {
  const ValueKind& kind = table.kind;
  const bool dry = run.options.dry_run;
  const SavedRecord record = ReadSavedRecord(run.disk, file, key, kind);
  CheckWhole(kind, record, file, key);
  ValueSlots sent{};
  for (int n = 0; n < kind.count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    std::copy_n(record.values[i].begin(), record.lengths[i] + 1, sent[i].begin());
  }
  // The undo file is named by the restore's start; what would stop its save is told before the
  // drive is asked.
  const std::int64_t started = run.io.WallNs();
  if (!dry) {
    const CommandFile undo = UndoFileOf(file, started, 1);
    FailUnlessWritable(run.disk, undo.path, undo.shown, "; nothing sent");
  }

  OpenLine(run);
  // The drive's set as it is, read whole by the rule of every read: a line out of step (an
  // echo, two drives answering, a line sent unasked) is found here, before anything is sent.
  ReadFromDrive(run, table, "nothing sent");
  const ValueSlots before = table.values;
  RestoreDone done(kind);
  if (dry) {
    AddDifferences(done.changes, kind, before, sent);
    return done;
  }
  done.undo = SaveUndoRecord(run, table, file, key, started);
  done.warning = UnsyncedWarning(run.disk.save_report);

  table.values = sent;
  table.cut = {};
  const ExchangeSteps sending{"sending " + std::string(kind.item), kind.count, Counting::kLinesSent,
                              false, nullptr};
  Exchange(run, sending, [&] { SendValues(run.line, table); });
  ReadFromDrive(run, table,
                "the record was sent, and not checked; the set before it is " +
                    ShownText(key.View()) + " in " + done.undo->shown);
  AddDifferences(done.changes, kind, before, table.values);
  AddDifferences(done.not_as_sent, kind, sent, table.values);
  return done;
}

int Restore(CommandRun& run, ValueTable& table, std::string_view given, std::string_view serial) {
  const ValueKind& kind = table.kind;
  const SerialKey key = SerialKeyOf(serial);
  const CommandFile file = CommandFileNamed(run, given, kind.letters);
  const RestoreDone done = RestoreRecord(run, table, file, key);
  const bool dry = !done.undo;
  if (run.options.json) {
    Json document = DriveDocument(run, CommandName(kind, "restore"));
    document["file"] = file.absolute;
    document["serial"] = ShownSerial(key);
    document["dry_run"] = dry;
    document["undo"] =
        dry ? Json(nullptr) : Json{{"file", done.undo->absolute}, {"serial", ShownSerial(key)}};
    if (!done.warning.empty()) document["warning"] = done.warning;
    document["sent"] = dry ? 0 : kind.count;
    document["changes"] = done.changes.json();
    if (!dry) document["differences"] = done.not_as_sent.json();
    PrintJson(run, document);
  } else {
    std::string text = done.changes.Text();
    if (!done.not_as_sent.empty()) text += "read back other than sent:\n" + done.not_as_sent.Text();
    if (!dry) text += "undo: " + ShownText(key.View()) + " in " + done.undo->shown + "\n";
    run.io.Out(text);
  }
  if (!done.warning.empty()) run.io.Err("korax: warning: " + done.warning + "\n");
  // A dry run answers as diff does: whether anything would change. A restore: whether every
  // value reads back as it was sent.
  const DifferenceTable& answer = dry ? done.changes : done.not_as_sent;
  return answer.empty() ? kCommandDone : kCommandNo;
}

}  // namespace korax
