// The save dialog shared by parameter and data-table files, with its safe append and replace.
#include "records/record_save.hpp"

#include <algorithm>
#include <array>

#include "console/console.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "records/input_line.hpp"
#include "records/last_file_saved.hpp"
#include "records/prompt_row.hpp"
#include "records/safe_file.hpp"
#include "records/save_report.hpp"
#include "records/save_target.hpp"
#include "records/serial_record.hpp"
#include "values/held_values.hpp"
#include "values/value_text.hpp"

namespace korax {

namespace {

constexpr std::string_view kAlreadyExists =
    "This number already exist! Push Y to overwrite or N to exit.";

std::string_view NameView(const FileName& name) {
  std::size_t n = 0;
  while (n < name.size() && name[n] != '\0') ++n;
  return std::string_view(name.data(), n);
}

// The header line and the body; `body_at` is where the body starts in the file.
void WriteNewRecord(const SerialKey& key, const ValueTable& table, DosTextWriter& out,
                    std::uint64_t& body_at) {
  out.Write(key.View());
  out.Put(kLf);
  body_at = out.written();
  WriteRecordBody(table, out);
}

// The last character a reader sees in a block as stored (CRs are not seen); `before` when the
// block shows none.
int LastSeen(std::span<const std::uint8_t> stored, int before) {
  for (auto c = stored.rbegin(); c != stored.rend(); ++c) {
    if (*c != kCr) return *c;
  }
  return before;
}

// The old file's bytes as they are, with the new record behind the text that readers see: on a
// line of its own, and in front of a Ctrl-Z, the end of the data for every reader; whatever
// stands behind the Ctrl-Z stays behind it.
bool CopyAppending(DosTextReader& in, const SerialKey& key, const ValueTable& table,
                   DosTextWriter& out, std::uint64_t& body_at) {
  int last = kLf;  // the last character a reader sees; none yet
  for (auto block = in.GetStored(); !block.empty(); block = in.GetStored()) {
    out.PutRaw(block);
    last = LastSeen(block, last);
  }
  if (last != kLf) out.Put(kLf);
  WriteNewRecord(key, table, out, body_at);
  if (in.at_ctrl_z()) {
    out.PutRaw(kCtrlZ);
    return CopyRaw(in, out);
  }
  return !in.failed() && out.ok();
}

// Whether the lookup's candidate is the whole header line and that line is the key: the
// lookup also matches a longer header whose first characters are the key (it reads 18 behind
// the S), and a last line the file ends in, compared without its last character. Neither is
// this serial number's record.
bool IsWholeHeader(const HeaderCandidate& header) { return header.has_lf; }

// Copies the file into the new one under the reading rules (CRs dropped, line ends as CR LF),
// with the new body in place of the old one behind the first header line that is the key as a
// whole. The header line stays as it stands; the old body up to the next header line is
// dropped. Where no header line is the key, the record goes to the end, as an append puts it,
// and `replaced` is false. What stands behind a Ctrl-Z is kept as it is.
bool CopyReplacing(Korax& k, DosTextReader& in, const SerialKey& key, const ValueTable& table,
                   DosTextWriter& out, std::uint64_t& body_at, bool& replaced) {
  bool at_line_start = true;
  replaced = false;
  int last = kLf;
  for (;;) {
    // The text up to the next header line, or once the record is in place all of the rest.
    bool found = false;
    std::span<const std::uint8_t> block;
    do {
      block = replaced ? in.GetStored() : in.GetStoredToLine(kHeaderStart, at_line_start, found);
      out.PutStored(block);
      last = LastSeen(block, last);
    } while (!block.empty() && !found);
    if (!found) break;
    HeaderCandidate header;
    const bool match = MatchSerialHere(k, in, in.Get(), key, &header) && IsWholeHeader(header);
    for (int i = 0; i < header.length; ++i) {
      last = static_cast<std::uint8_t>(header.text[static_cast<std::size_t>(i)]);
      out.Put(static_cast<std::uint8_t>(last));
    }
    at_line_start = header.has_lf;
    if (!match) continue;
    body_at = out.written();
    WriteRecordBody(table, out);
    RecordBody old(in);
    while (old.Get() != kEndOfFile) {
    }
    if (old.at_header()) out.Put(kHeaderStart);
    replaced = true;
  }
  if (!replaced) {
    // The file changed since the question, or the lookup's match was not the whole line.
    if (last != kLf) out.Put(kLf);
    WriteNewRecord(key, table, out, body_at);
  }
  if (in.at_ctrl_z()) {
    out.PutRaw(kCtrlZ);
    return CopyRaw(in, out);
  }
  return !in.failed() && out.ok();
}

// Whether the record just written is found again: in the new file the first record the lookup
// finds under a header line that is the key as a whole must begin where the new body begins.
// (A longer header the lookup also matches may stand before it; a save that appended beside it
// says so.)
bool FoundWhereWritten(Korax& k, const std::string& path, const SerialKey& key,
                       std::uint64_t body_at) {
  DosTextReader in(k, path);
  if (!in.IsOpen()) return false;
  HeaderCandidate header;
  while (FindSerialRecord(k, in, key, &header)) {
    if (IsWholeHeader(header)) return in.offset() == body_at;
  }
  return false;
}

bool Append(Korax& k, SaveTarget& target, const SerialKey& key, const ValueTable& table) {
  SafeFile file(k, target.path(), target.facts());
  if (!file.Begin()) return false;
  DosTextReader in;
  in.Attach(k, target.handle());
  std::uint64_t body_at = 0;
  if (!CopyAppending(in, key, table, file.writer(), body_at)) {
    return NoteFailedCall(k, target.path());
  }
  if (!file.Finish()) return false;
  if (!FoundWhereWritten(k, file.temp_path(), key, body_at)) {
    return NoteSaveProblem(k, SaveProblem::kNotReadBack, target.path());
  }
  return file.PutInPlace();
}

// The note in front of the report when a replace found no header line that is the key.
constexpr std::string_view kAppendedNote = "Added, not replaced: ";

// The kind's note takes at most this much of the row, so the path keeps room behind it.
constexpr int kNoteColumns = 40;
constexpr std::string_view kNoteEnd = ". ";

// Row 24 after a save: what the save must tell (a replace that appended, values saved cut),
// then "Last file saved to " and the path.
void ShowSaved(Korax& k, std::string_view name, const ValueTable& table,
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
  ShowLastFileSaved(k, name);
  HoldUnsyncedWarning(k);
}

}  // namespace

ReplaceOutcome ReplaceRecord(Korax& k, std::string_view name, const SerialKey& key,
                             const ValueTable& table) {
  FileName backup_name{};
  if (!BackupName(name, backup_name)) return ReplaceOutcome::kFailed;
  const ReplaceOutcome outcome =
      ReplaceRecordAt(k, DosPath(k, name), DosPath(k, NameView(backup_name)), key, table);
  if (outcome != ReplaceOutcome::kFailed) {
    ShowSaved(k, name, table, outcome == ReplaceOutcome::kAppended ? kAppendedNote : "");
  }
  return outcome;
}

AppendOutcome AppendUnlessFound(Korax& k, const std::string& path, const SerialKey& key,
                                const ValueTable& table) {
  // Locked from the lookup to the append's rename, so a save in another session either comes
  // before (and this one sees its record) or waits. A file that cannot be written is refused
  // here, before anyone is asked about a replace.
  SaveTarget target(k);
  if (!target.Acquire(path)) return AppendOutcome::kFailed;
  DosTextReader in;
  in.Attach(k, target.handle());
  if (FindSerialRecord(k, in, key)) return AppendOutcome::kFound;
  if (in.failed()) {
    NoteFailedCall(k, target.path());
    return AppendOutcome::kFailed;
  }
  if (!Append(k, target, key, table)) return AppendOutcome::kFailed;
  return AppendOutcome::kAppended;
}

ReplaceOutcome ReplaceRecordAt(Korax& k, const std::string& path, const std::string& backup_at,
                               const SerialKey& key, const ValueTable& table) {
  constexpr ReplaceOutcome kFailed = ReplaceOutcome::kFailed;
  SaveTarget target(k);
  if (!target.Acquire(path)) return kFailed;
  FileFacts backup_facts;
  const std::string backup_path = ReplaceableTarget(k, backup_at, backup_facts);
  if (backup_path.empty()) return kFailed;
  if (backup_facts.SameFile(target.facts())) {
    NoteSaveProblem(k, SaveProblem::kBackupIsFile, backup_path);
    return kFailed;
  }

  // The backup is the file as it is now, made beside the backup's name like the new file
  // beside the file's; both keep the file's owner, group and mode.
  SafeFile backup(k, backup_path, target.facts());
  DosTextReader in;
  in.Attach(k, target.handle());
  if (!backup.Begin()) return kFailed;
  if (!CopyRaw(in, backup.writer())) {
    NoteFailedCall(k, backup_path);
    return kFailed;
  }
  SafeFile file(k, target.path(), target.facts());
  in.Attach(k, target.handle());
  std::uint64_t body_at = 0;
  bool replaced = false;
  if (!file.Begin()) return kFailed;
  if (!CopyReplacing(k, in, key, table, file.writer(), body_at, replaced)) {
    NoteFailedCall(k, target.path());
    return kFailed;
  }
  if (!backup.Finish() || !file.Finish()) return kFailed;
  if (!FoundWhereWritten(k, file.temp_path(), key, body_at)) {
    NoteSaveProblem(k, SaveProblem::kNotReadBack, target.path());
    return kFailed;
  }
  // Both are whole on the disk; the backup goes first, so a crash between the two renames
  // leaves the old file, with a backup that is its copy.
  if (!backup.PutInPlace() || !file.PutInPlace()) return kFailed;
  return replaced ? ReplaceOutcome::kReplaced : ReplaceOutcome::kAppended;
}

void WriteRecordBody(const ValueTable& table, DosTextWriter& out) {
  const ValueKind& kind = table.kind;
  for (int n = 0; n < kind.count; ++n) {
    if (kind.selects) {
      out.Write(ValueNumber(kind, n));
      out.Put(kLf);
    }
    out.Write(ValueHead(kind, n));
    out.Put('=');
    out.Write(ValueChars(table[static_cast<std::size_t>(n)]));
    out.Put(kLf);
  }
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

  switch (AppendUnlessFound(k, DosPath(k, NameView(name)), key, table)) {
    case AppendOutcome::kFailed:
      FailOnPromptRow(k, kCannotWrite);
      return;
    case AppendOutcome::kAppended:
      ShowSaved(k, NameView(name), table);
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
      ReplaceRecord(k, NameView(name), key, table) == ReplaceOutcome::kFailed) {
    FailOnPromptRow(k, kCannotWrite);
    return;
  }
  RestoreSavedCursor(k);
}

}  // namespace korax
