// Fuzz target for the record-file readers: the DOS text stream, the serial-number lookup, the
// parameter line reader, and the dialogs that read record files (look, range print, compare,
// both saves' replace and the record transfer), all over a file of arbitrary bytes.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "datatable/data_table_file.hpp"
#include "params/disk_mode.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_tool.hpp"
#include "records/dos_text_file.hpp"
#include "records/serial_record.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"
#include "transfer/file_transfer.hpp"
#include "values/value_text.hpp"

namespace {

using korax::Korax;
namespace fs = std::filesystem;
namespace testing = korax::testing;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "record reader: %s\n", what);
  std::abort();
}

// One scratch directory per process, drive A: and the current directory (the whole-file
// transfer writes TELK.ERR there), removed when the process ends.
const fs::path& Scratch() {
  static const testing::ScratchDir dir("korax-fuzz-rec");
  static const bool entered = ::chdir(dir.path().c_str()) == 0;
  if (!entered) Fail("cannot enter the scratch directory");
  return dir.path();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves the scratch directory holding the input under the two record-file names only.
void ResetScratch(std::string_view bytes) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Scratch(), error)) fs::remove_all(entry, error);
  WriteFile(Scratch() / "F.PRM", bytes);
  WriteFile(Scratch() / "F.DTL", bytes);
  WriteFile(Scratch() / "F.TXT", bytes);
}

void CheckCandidate(const korax::HeaderCandidate& c, const korax::SerialKey& key) {
  if (c.length < 0 || c.length > korax::kMaxCandidateChars) Fail("candidate length");
  if (std::find(c.HeaderBuffer.begin(), c.HeaderBuffer.end(), '\0') == c.HeaderBuffer.end()) {
    Fail("HeaderBuffer without its terminator");
  }
  if (!c.matched) return;
  if (c.length != key.Length() + 1) Fail("a match that failed the length test");
  const std::string_view header(c.HeaderBuffer.data());
  if (!korax::EqualIgnoringCase(header, key.View())) Fail("a match that differs from the key");
}

void CheckLine(const korax::ParameterLine& line, int length) {
  if (length < 0 || length >= static_cast<int>(line.size())) Fail("value line length");
  if (line[static_cast<std::size_t>(length)] != korax::kCr) Fail("value line without its CR");
}

void CheckValues(const Korax& k) {
  for (const korax::ValueText& slot : k.ParameterTable) {
    if (korax::ValueChars(slot).size() >= slot.size()) Fail("a value slot without its CR");
  }
}

// The stream reader against what DOS text mode makes of the bytes: CRs dropped, Ctrl-Z ends.
std::string CheckTextStream(const std::string& path, std::string_view bytes) {
  std::string expected;
  for (const char c : bytes) {
    if (static_cast<std::uint8_t>(c) == korax::kCtrlZ) break;
    if (c != '\r') expected.push_back(c);
  }
  testing::ScriptedPeer peer;
  testing::Rig rig(&peer);
  korax::DosTextReader in(rig.k.disk, path);
  if (!in.IsOpen()) Fail("cannot open the scratch file");
  std::string got;
  for (int c = in.Get(); c != korax::kEndOfFile; c = in.Get()) {
    got.push_back(static_cast<char>(c));
    if (got.size() > bytes.size()) Fail("the stream gave more characters than the file holds");
  }
  if (got != expected) Fail("the text stream differs from DOS text mode");
  if (in.Get() != korax::kEndOfFile) Fail("a character after the end");
  return expected;
}

bool SameLetters(char a, char b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

// The lookup as the record files define it, over the text as read: each line that begins
// with a capital S is a candidate of at most 18 more characters, ended after a line feed; a
// candidate one longer than the key whose first characters equal the key's is the record.
// Gives the position of the line behind it, or nothing.
std::optional<std::size_t> ModelFind(std::string_view text, std::string_view key) {
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t lf = text.find('\n', line);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::size_t length =
        std::min(next - line, static_cast<std::size_t>(korax::kMaxCandidateChars));
    bool equal = text[line] == 'S' && length == key.size() + 1;
    for (std::size_t i = 0; equal && i < key.size(); ++i) {
      equal = SameLetters(text[line + i], key[i]);
    }
    if (equal) return next;
    line = next;
  }
  return std::nullopt;
}

void DirectReaders(const std::string& path, std::string_view text, const korax::SerialKey& key) {
  testing::ScriptedPeer peer;
  testing::Rig rig(&peer);
  Korax& k = rig.k;
  {
    korax::DosTextReader in(k.disk, path);
    const korax::HeaderCandidate candidate = korax::FindSerialRecord(in, key);
    CheckCandidate(candidate, key);
    const bool found = candidate.matched;
    const std::optional<std::size_t> model = ModelFind(text, key.View());
    if (found != model.has_value()) Fail("the lookup disagrees with the record rules");
    if (found) {
      const int next = in.Get();
      const int expected = *model < text.size() ? static_cast<std::uint8_t>(text[*model]) : -1;
      if (next != expected) Fail("the lookup left the read position elsewhere");
    }
    for (int n = 0; n < 64; ++n) {
      korax::ParameterLine line{};
      CheckLine(line, korax::ReadParameterLine(in, line));
    }
  }
  {
    korax::DosTextReader in(k.disk, path);
    const int first = in.Get();
    if (first != korax::kEndOfFile) {
      CheckCandidate(korax::MatchSerialHere(in, first, key), key);
    }
    korax::ParameterRecordReader record(in);
    for (int n = 0; n < 200; ++n) {
      korax::ParameterLine line{};
      int length = 0;
      const bool more = record.Next(line, length);
      CheckLine(line, length);
      if (!more) break;
    }
  }
}

void Dialog(std::string_view keys, void (*body)(Korax&), bool with_drive = false) {
  testing::ScriptedPeer peer;
  testing::Rig rig(with_drive ? nullptr : &peer);
  rig.k.disk.drive_directories[0] = Scratch().string();
  rig.k.SavedCursor = korax::WindowPlace{1, 1};
  rig.waiter.limit_ns = 120 * testing::kNsPerSecond;
  rig.keys.Type(keys);
  try {
    rig.Run(body);
  } catch (const testing::TimeLimitReached&) {
  }
  CheckValues(rig.k);
}

// A replace keeps the old file as its backup: nothing of it may be lost.
void CheckBackup(std::string_view bytes) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Scratch(), error)) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "f.bak" && ReadWhole(entry.path()) != bytes) Fail("the backup is not the old file");
  }
}

}  // namespace

// Input: the lengths of a start and an end serial number, their characters, then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t start_length = data[0] % korax::kSerialKeyBytes;
  const std::size_t end_length = data[1] % korax::kSerialKeyBytes;
  if (size < 2 + start_length + end_length) return 0;
  const auto* chars = reinterpret_cast<const char*>(data);
  const std::string start(chars + 2, start_length);
  const std::string end(chars + 2 + start_length, end_length);
  const std::string_view file(chars + 2 + start_length + end_length,
                              size - 2 - start_length - end_length);

  ResetScratch(file);
  const std::string path = (Scratch() / "F.PRM").string();
  const std::string text = CheckTextStream(path, file);

  korax::SerialKey key;
  std::copy(start.begin(), start.end(), key.text.begin() + 1);
  DirectReaders(path, text, key);

  // Look, range print and F1 out of disk mode.
  Dialog("<a:f.prm\r" + start + "\rkk=a:f.prm\r" + start + "\r" + end + "\rkx7\r;",
         korax::RunDiskMode);
  Dialog("a:f.prm\r" + start + "\rkk", korax::CompareWithFile);
  Dialog("a:f.prm\r" + start + "\ry", korax::SaveParameterSet);
  CheckBackup(file);
  ResetScratch(file);
  Dialog("a:f.dtl\r" + start + "\ry", korax::SaveDataTable);
  CheckBackup(file);
  ResetScratch(file);
  Dialog("a:f.prm\r" + start + "\r", korax::CopyFileToDrive, true);
  if (file.size() < 2048) Dialog("a:f.txt\r", korax::CopyFileToDrive, true);
  return 0;
}
