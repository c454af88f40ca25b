// The save dialog shared by parameter and data-table files, with its safe append and replace.
#include "records/record_save.hpp"

#include <filesystem>

#include "console/console.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "records/input_line.hpp"
#include "records/last_file_saved.hpp"
#include "records/prompt_row.hpp"
#include "records/safe_file.hpp"
#include "records/serial_record.hpp"

namespace korax {

namespace {

constexpr std::string_view kAlreadyExists =
    "This number already exist! Push Y to overwrite or N to exit.";

std::string_view NameView(const FileName& name) {
  std::size_t n = 0;
  while (n < name.size() && name[n] != '\0') ++n;
  return std::string_view(name.data(), n);
}

void WriteNewRecord(Korax& k, std::string_view key_text, const RecordKind& kind,
                    DosTextWriter& out) {
  out.Write(key_text);
  out.Put(kLf);
  kind.write_body(k, out);
}

// The old file's bytes as they are, except a Ctrl-Z at its very end (a DOS editor's end mark,
// behind which no reader would see the new record) and with a line end added when its last
// line has none, so the new header starts a line of its own.
bool CopyForAppend(const std::string& path, DosTextWriter& out) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    std::error_code error;
    return !std::filesystem::exists(path, error);
  }
  std::array<std::uint8_t, kStreamBufferBytes> buffer{};
  std::size_t held_ctrl_z = 0;
  int last = -1;
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t c = buffer[i];
      if (c == kCtrlZ) {
        ++held_ctrl_z;
        continue;
      }
      for (; held_ctrl_z > 0; --held_ctrl_z) out.PutRaw(kCtrlZ);
      out.PutRaw(c);
      last = c;
    }
    if (n < buffer.size()) {
      ok = std::ferror(in) == 0;
      break;
    }
  }
  std::fclose(in);
  if (last != -1 && last != kLf) out.Put(kLf);
  return ok && out.ok();
}

// Copies the backup into the new file, putting the new body behind the first header line
// equal to the key. A header line is compared whole: one longer than the HeaderBuffer holds is
// a different serial number and is copied, never replaced. Returns whether a header matched.
bool CopyReplacing(Korax& k, DosTextReader& in, std::string_view key_text, const RecordKind& kind,
                   DosTextWriter& out, int& last) {
  int c = in.Get();
  while (c != kEndOfFile) {
    last = c;
    if (c != 'S') {
      out.Put(static_cast<std::uint8_t>(c));
      c = in.Get();
      continue;
    }
    out.Put('S');
    std::size_t length = 0;
    k.HeaderBuffer[length++] = 'S';
    bool too_long = false;
    bool ended_with_lf = false;
    for (;;) {
      c = in.Get();
      if (c == kEndOfFile) break;
      last = c;
      out.Put(static_cast<std::uint8_t>(c));
      if (c == kLf) {
        ended_with_lf = true;
        break;
      }
      if (length + 1 < k.HeaderBuffer.size()) {
        k.HeaderBuffer[length++] = static_cast<char>(c);
      } else {
        too_long = true;
      }
    }
    k.HeaderBuffer[length] = '\0';
    const bool match =
        !too_long && EqualIgnoringCase(std::string_view(k.HeaderBuffer.data(), length), key_text);
    if (!match) {
      c = in.Get();
      continue;
    }
    if (!ended_with_lf) out.Put(kLf);  // a last header line without its line end
    kind.write_body(k, out);
    do {
      c = in.Get();
    } while (c != kEndOfFile && c != 'S');
    for (; c != kEndOfFile; c = in.Get()) out.Put(static_cast<std::uint8_t>(c));
    return true;
  }
  return false;
}

}  // namespace

bool AppendRecord(Korax& k, std::string_view name, std::string_view key_text,
                  const RecordKind& kind) {
  const std::string path = DosPath(k, name);
  std::error_code error;
  if (path.empty() || std::filesystem::is_directory(path, error)) return false;
  SafeFile file(k, path);
  if (!file.Begin()) return false;
  if (!CopyForAppend(path, file.writer())) return false;
  WriteNewRecord(k, key_text, kind, file.writer());
  if (!file.Commit()) return false;
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  ShowLastFileSaved(k, name);
  return true;
}

bool ReplaceRecord(Korax& k, std::string_view name, std::string_view key_text,
                   const RecordKind& kind) {
  FileName backup{};
  if (!BackupToBak(k, name, backup)) return false;
  DosTextReader in(DosPath(k, NameView(backup)));
  if (!in.IsOpen()) return false;
  SafeFile file(k, DosPath(k, name));
  if (!file.Begin()) return false;
  DosTextWriter& out = file.writer();
  int last = kEndOfFile;
  if (!CopyReplacing(k, in, key_text, kind, out, last)) {
    // The lookup can claim a header that the whole-line compare does not (a cut candidate);
    // the record then goes to the end, on a line of its own, rather than being dropped.
    if (last != kEndOfFile && last != kLf) out.Put(kLf);
    WriteNewRecord(k, key_text, kind, out);
  }
  in.Close();
  if (!file.Commit()) return false;
  ShowLastFileSaved(k, name);
  return true;
}

void SaveRecord(Korax& k, const RecordKind& kind) {
  PromptRow(k, kind.prompt);
  FileName name{};
  const int count = InputLine(k, name);
  if (count == 0) {
    std::copy(kind.default_name.begin(), kind.default_name.end(), name.begin());
    name[kind.default_name.size()] = '\0';
  } else if (!HasExtension(name, count, kind.letters) && !AddExtension(name, kind.letters)) {
    FailOnPromptRow(k, kCannotWrite);  // no room for the extension
    return;
  }

  PromptRow(k, "Input serial number:");
  SerialKey key;
  InputSerialKey(k, key);

  bool found = false;
  {
    DosTextReader in(DosPath(k, NameView(name)));
    if (in.IsOpen()) found = FindSerialRecord(k, in, key);
  }

  if (!found) {
    if (!AppendRecord(k, NameView(name), key.View(), kind)) {
      FailOnPromptRow(k, kCannotWrite);
      return;
    }
    RestoreSavedCursor(k);
    return;
  }

  k.screen.MoveCursor(1, kPromptRow);
  k.screen.WriteText(kAlreadyExists);
  const std::uint8_t answer = ReadKey(k);
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  if ((answer == 'Y' || answer == 'y') && !ReplaceRecord(k, NameView(name), key.View(), kind)) {
    FailOnPromptRow(k, kCannotWrite);
    return;
  }
  RestoreSavedCursor(k);
}

}  // namespace korax
