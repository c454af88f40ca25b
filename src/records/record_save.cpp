// A value table's record saved safely: appended in front of a Ctrl-Z, or replaced with the
// backup put in place with the new file; checked by the next lookup.
#include "records/record_save.hpp"

#include "records/safe_file.hpp"
#include "records/save_report.hpp"
#include "records/save_target.hpp"
#include "values/value_text.hpp"

namespace korax {

namespace {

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
bool CopyReplacing(DosTextReader& in, const SerialKey& key, const ValueTable& table,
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
    const HeaderCandidate header = MatchSerialHere(in, in.Get(), key);
    const bool match = header.matched && IsWholeHeader(header);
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
bool FoundWhereWritten(Disk& disk, const std::string& path, const SerialKey& key,
                       std::uint64_t body_at) {
  DosTextReader in(disk, path);
  if (!in.IsOpen()) return false;
  for (HeaderCandidate header = FindSerialRecord(in, key); header;
       header = FindSerialRecord(in, key)) {
    if (IsWholeHeader(header)) return in.offset() == body_at;
  }
  return false;
}

bool Append(Disk& disk, SaveTarget& target, const SerialKey& key, const ValueTable& table) {
  SafeFile file(disk, target.path(), target.facts());
  if (!file.Begin()) return false;
  DosTextReader in;
  in.Attach(disk, target.handle());
  std::uint64_t body_at = 0;
  if (!CopyAppending(in, key, table, file.writer(), body_at)) {
    return NoteFailedCall(disk, target.path());
  }
  if (!file.Finish()) return false;
  if (!FoundWhereWritten(disk, file.temp_path(), key, body_at)) {
    return NoteSaveProblem(disk, SaveProblem::kNotReadBack, target.path());
  }
  return file.PutInPlace();
}

}  // namespace

AppendOutcome AppendUnlessFound(Disk& disk, const std::string& path, const SerialKey& key,
                                const ValueTable& table, const LockNotice& notice) {
  // Locked from the lookup to the append's rename, so a save in another session either comes
  // before (and this one sees its record) or waits. A file that cannot be written is refused
  // here, before anyone is asked about a replace.
  SaveTarget target(disk, notice);
  if (!target.Acquire(path)) return AppendOutcome::kFailed;
  DosTextReader in;
  in.Attach(disk, target.handle());
  if (FindSerialRecord(in, key)) return AppendOutcome::kFound;
  if (in.failed()) {
    NoteFailedCall(disk, target.path());
    return AppendOutcome::kFailed;
  }
  if (!Append(disk, target, key, table)) return AppendOutcome::kFailed;
  return AppendOutcome::kAppended;
}

ReplaceOutcome ReplaceRecordAt(Disk& disk, const std::string& path, const std::string& backup_at,
                               const SerialKey& key, const ValueTable& table,
                               const LockNotice& notice) {
  constexpr ReplaceOutcome kFailed = ReplaceOutcome::kFailed;
  SaveTarget target(disk, notice);
  if (!target.Acquire(path)) return kFailed;
  FileFacts backup_facts;
  const std::string backup_path = ReplaceableTarget(disk, backup_at, backup_facts);
  if (backup_path.empty()) return kFailed;
  if (backup_facts.SameFile(target.facts())) {
    NoteSaveProblem(disk, SaveProblem::kBackupIsFile, backup_path);
    return kFailed;
  }

  // The backup is the file as it is now, made beside the backup's name like the new file
  // beside the file's; both keep the file's owner, group and mode.
  SafeFile backup(disk, backup_path, target.facts());
  DosTextReader in;
  in.Attach(disk, target.handle());
  if (!backup.Begin()) return kFailed;
  if (!CopyRaw(in, backup.writer())) {
    NoteFailedCall(disk, backup_path);
    return kFailed;
  }
  SafeFile file(disk, target.path(), target.facts());
  in.Attach(disk, target.handle());
  std::uint64_t body_at = 0;
  bool replaced = false;
  if (!file.Begin()) return kFailed;
  if (!CopyReplacing(in, key, table, file.writer(), body_at, replaced)) {
    NoteFailedCall(disk, target.path());
    return kFailed;
  }
  if (!backup.Finish() || !file.Finish()) return kFailed;
  if (!FoundWhereWritten(disk, file.temp_path(), key, body_at)) {
    NoteSaveProblem(disk, SaveProblem::kNotReadBack, target.path());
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

}  // namespace korax
