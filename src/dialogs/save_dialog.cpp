// The save dialog shared by parameter and data-table files.
#include "dialogs/save_dialog.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "console/console.hpp"
#include "dialogs/input_line.hpp"
#include "dialogs/last_file_saved.hpp"
#include "dialogs/prompt_row.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "values/held_values.hpp"

namespace korax {

namespace {

constexpr std::string_view kAlreadyExists =
    "This number already exist! Push Y to overwrite or N to exit.";
constexpr std::string_view kWaitingForLock =
    "Waiting for the file: another program has it locked. Ctrl-Break stops.";

// The note in front of the report when a replace found no header line that is the key.
constexpr std::string_view kAppendedNote = "Added, not replaced: ";

// The note on what the record holds takes at most this much of the row, so the path keeps
// room behind it.
constexpr int kNoteColumns = 40;
constexpr std::string_view kNoteEnd = ". ";

// A wait for a lock that another program keeps, said on row 24 while it lasts; the cursor
// comes back where it was.
LockNotice LockWaitOnPromptRow(Korax& k) {
  return [&k, cursor = WindowPlace{}](bool waiting) mutable {
    if (waiting) {
      cursor = k.screen.Cursor();
      PromptRow(k, kWaitingForLock);
      return;
    }
    k.screen.MoveCursor(1, kPromptRow);
    k.screen.ClearToEol();
    k.screen.MoveCursor(cursor);
  };
}

// After a save the dialog showed as made: a directory it could not sync is held for the
// standard error at the end of the session.
void HoldUnsyncedWarning(Korax& k) {
  const SaveReport& report = k.disk.save_report;
  if (!report.unsynced) return;
  k.messages.save_warning = "korax: a record was saved, but the directory " +
                            AbsolutePath(report.unsynced_directory) +
                            " could not be synced: a crash of the system may still lose it";
}

// Row 24 after a save: what the save must tell (a replace that appended, values saved cut or
// read out of step), then "Last file saved to " and the path.
void ShowSaved(Korax& k, const std::string& path, const ValueTable& table,
               std::string_view replace_note = {}) {
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  k.screen.WriteText(replace_note);
  const int room = kNoteColumns - (k.screen.CursorColumn() - 1) - static_cast<int>(kNoteEnd.size());
  std::array<char, kScreenColumns + 1> text{};
  const std::string_view note =
      SavedHeldText(k.line.step, table, static_cast<std::size_t>(std::max(room, 0)), text);
  if (!note.empty()) {
    k.screen.WriteText(note);
    k.screen.WriteText(kNoteEnd);
  }
  ShowLastFileSaved(k, path);
  HoldUnsyncedWarning(k);
}

// The replace of the typed `name`, found at `path`, beside the backup the name gives.
ReplaceOutcome Replace(Korax& k, std::string_view name, const std::string& path,
                       const SerialKey& key, const ValueTable& table) {
  FileName backup_name{};
  if (!BackupName(name, backup_name)) return ReplaceOutcome::kFailed;
  const ReplaceOutcome outcome = ReplaceRecordAt(
      k.disk, path, DosPath(k.disk, NameView(backup_name)), key, table, LockWaitOnPromptRow(k));
  if (outcome != ReplaceOutcome::kFailed) {
    ShowSaved(k, path, table, outcome == ReplaceOutcome::kAppended ? kAppendedNote : "");
  }
  return outcome;
}

}  // namespace

ReplaceOutcome ReplaceRecord(Korax& k, std::string_view name, const SerialKey& key,
                             const ValueTable& table) {
  return Replace(k, name, DosPath(k.disk, name), key, table);
}

void SaveRecord(Korax& k, const RecordKind& kind, const ValueTable& table) {
  PromptRow(k, kind.prompt);
  FileName name{};
  const int count = InputLine(k, name);
  if (count == 0) {
    std::copy(kind.default_name.begin(), kind.default_name.end(), name.begin());
    name[kind.default_name.size()] = '\0';
  } else if (!HasExtension(name, count, table.kind.letters) &&
             !AddExtension(name, table.kind.letters)) {
    FailOnPromptRow(k, kCannotWrite);  // no room for the extension
    return;
  }

  PromptRow(k, "Input serial number:");
  SerialKey key;
  InputSerialKey(k, key);

  // The typed name is found on the disk once; the save and its report use what was found.
  const std::string path = DosPath(k.disk, NameView(name));
  switch (AppendUnlessFound(k.disk, path, key, table, LockWaitOnPromptRow(k))) {
    case AppendOutcome::kFailed:
      FailOnPromptRow(k, kCannotWrite);
      return;
    case AppendOutcome::kAppended:
      ShowSaved(k, path, table);
      RestoreSavedCursor(k);
      return;
    case AppendOutcome::kFound:
      break;
  }
  // The lock is let go while the user answers, which may take long; the replace locks again and
  // works on the file as it is then.
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.WriteText(kAlreadyExists);
  const std::uint8_t answer = ReadKey(k);
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  if ((answer == 'Y' || answer == 'y') &&
      Replace(k, NameView(name), path, key, table) == ReplaceOutcome::kFailed) {
    FailOnPromptRow(k, kCannotWrite);
    return;
  }
  RestoreSavedCursor(k);
}

}  // namespace korax
