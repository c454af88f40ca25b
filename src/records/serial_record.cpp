// Serial-number lookup: a line that begins with a capital S is a candidate of at most 18 more
// characters; the length test and the case-blind compare decide. A body ends at the next such
// line.
#include "records/serial_record.hpp"

#include <cstring>

#include "records/input_line.hpp"

namespace korax {

namespace {

char FoldAz(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view SerialKey::View() const {
  const void* zero = std::memchr(text.data(), '\0', text.size());
  const std::size_t length =
      zero == nullptr ? text.size()
                      : static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
  return std::string_view(text.data(), length);
}

int InputSerialKey(Korax& k, SerialKey& key) {
  key.text[0] = 'S';
  return InputLine(k, std::span<char>(key.text).subspan(1, kMaxSerialChars + 1));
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

bool MatchSerialHere(Korax& k, DosTextReader& file, int first, const SerialKey& key,
                     HeaderCandidate* candidate) {
  HeaderCandidate local;
  HeaderCandidate& read = candidate != nullptr ? *candidate : local;
  read = HeaderCandidate{};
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

  std::copy(read.text.begin(), read.text.end(), k.HeaderBuffer.begin());
  const int key_length = key.Length();
  if (read.length != key_length + 1) return false;
  k.HeaderBuffer[static_cast<std::size_t>(key_length)] = '\0';
  return EqualIgnoringCase(
      std::string_view(k.HeaderBuffer.data(), static_cast<std::size_t>(key_length)), key.View());
}

bool FindSerialRecord(Korax& k, DosTextReader& file, const SerialKey& key,
                      HeaderCandidate* candidate) {
  HeaderCandidate local;
  HeaderCandidate& read = candidate != nullptr ? *candidate : local;
  bool at_line_start = true;
  for (;;) {
    bool found = false;
    while (!file.GetStoredToLine(kHeaderStart, at_line_start, found).empty() && !found) {
    }
    if (!found) return false;
    if (MatchSerialHere(k, file, file.Get(), key, &read)) {
      if (!read.has_lf) {
        int rest = 0;
        do {
          rest = file.Get();
        } while (rest != kEndOfFile && rest != kLf);
      }
      return true;
    }
    at_line_start = read.has_lf;
  }
}

int RecordBody::Get() {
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
