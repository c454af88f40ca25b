// Serial-number lookup: a line that begins with a capital S is a candidate of at most 18 more
// characters; the length test and the case-blind compare decide. A body ends at the next such
// line.
#include "records/serial_record.hpp"

#include <cstring>

namespace korax {

namespace {

// Finds a serial number's record by reading a file forward, then hands out its body up to the next
// header. FindSerialRecord stops at each S that starts a line and lets MatchSerialHere read and
// judge the candidate; RecordBody can go on from where a successful search ends. The reader's
// position is the state they share, and none of them seeks back, so a search covers only what lies
// ahead.
char FoldAz(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view SerialKey::View() const {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  const std::size_t length =
      zero == nullptr ? text.size()
                      : static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
  return std::string_view(text.data(), length);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAz(a[i]) != FoldAz(b[i])) return false;
  }
  return true;
}

bool KeysEqual(const SerialKey& a, const SerialKey& b) {
  return EqualIgnoringCase(a.View(), b.View());
}

HeaderCandidate MatchSerialHere(DosTextReader& file, int first, const SerialKey& key) {
  HeaderCandidate read;
  read.text[0] = static_cast<char>(first);
  read.length = 1;
  while (read.length < kMaxCandidateChars) {
    const int c = file.Get();
    if (c == kEndOfFile) {
      read.at_end = true;
      break;
    }
    read.text[static_cast<std::size_t>(read.length++)] = static_cast<char>(c);
    if (c == kLf) {
      read.has_lf = true;
      break;
    }
  }
  read.text[static_cast<std::size_t>(read.length)] = '\0';

  read.HeaderBuffer = read.text;
  const int key_length = key.Length();
  if (read.length != key_length + 1) return read;
  read.HeaderBuffer[static_cast<std::size_t>(key_length)] = '\0';
  read.matched = EqualIgnoringCase(
      std::string_view(read.HeaderBuffer.data(), static_cast<std::size_t>(key_length)), key.View());
  return read;
}

HeaderCandidate FindSerialRecord(DosTextReader& file, const SerialKey& key) {
  HeaderCandidate read;
  bool at_line_start = true;
  for (;;) {
    bool found = false;
    while (!file.GetStoredToLine(kHeaderStart, at_line_start, found).empty() && !found) {
    }
    if (!found) return read;
    read = MatchSerialHere(file, file.Get(), key);
    if (read.matched) {
      if (!read.has_lf) {
        int rest = 0;
        do {
          rest = file.Get();
        } while (rest != kEndOfFile && rest != kLf);
      }
      return read;
    }
    at_line_start = read.has_lf;
  }
}

int RecordBody::Get() {
  // The next header's S is already taken, so reading on here would run into the next record.
  if (ended_) return kEndOfFile;
  const int c = in_.Get();
  if (c == kEndOfFile || (at_line_start_ && StartsHeaderLine(c))) {
    ended_ = true;
    at_header_ = c != kEndOfFile;
    return kEndOfFile;
  }
  at_line_start_ = c == kLf;
  return c;
}

}  // namespace korax
