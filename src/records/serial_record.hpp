// Serial-number keys, the lookup of a record's header line in a record file, and where a
// record's body ends. Records are delimited by lines: a header is a line that begins with a
// capital S, and a body runs to the next such line, so a stored value with an S in it is never
// taken for a header.
#pragma once

#include <array>
#include <string_view>

#include "records/dos_text_file.hpp"

namespace korax {

inline constexpr std::size_t kSerialKeyBytes = 20;
// The longest serial number a lookup finds again: its candidate reads 18 characters behind the
// S, so a header of 18 is read in two pieces and never matches. Typing stops here.
inline constexpr int kMaxSerialChars = 17;
// A candidate header: its first character and at most 18 read behind it.
inline constexpr int kMaxCandidateChars = 19;
inline constexpr std::size_t kHeaderBufferBytes = kMaxCandidateChars + 1;

// 'S', the typed serial number, a zero byte.
struct SerialKey {
  std::array<char, kSerialKeyBytes> text{'S'};
  // The key's text up to its first zero byte (an extended key typed into it ends it there).
  std::string_view View() const;
  int Length() const { return static_cast<int>(View().size()); }
};

// Letters A-Z equal a-z; nothing else is folded.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
bool KeysEqual(const SerialKey& a, const SerialKey& b);

// What a lookup read as its candidate header, and whether it matched.
struct HeaderCandidate {
  std::array<char, kMaxCandidateChars + 1> text{};  // as read, before the cut
  int length = 0;                                   // characters read, the first included
  bool has_lf = false;                              // the candidate ends with its line feed
  bool at_end = false;                              // the file ended inside the candidate
  // The candidate with its terminator, cut to the key's length once the length test passed
  // (which drops the line feed).
  std::array<char, kHeaderBufferBytes> HeaderBuffer{};
  bool matched = false;  // passed the length test, and equal to the key
  explicit operator bool() const { return matched; }
};

// A record's header line is a line that begins with this.
inline constexpr std::uint8_t kHeaderStart = 'S';
inline constexpr bool StartsHeaderLine(int c) { return c == kHeaderStart; }

// Searches from the current read position, which is at the start of a line, for the key's
// header: each line that begins with S is a candidate, read as MatchSerialHere reads it. Gives
// back the last candidate; when it matched, the read position is at the record's first body
// line (behind the whole header line, also when that is longer than a candidate).
HeaderCandidate FindSerialRecord(DosTextReader& file, const SerialKey& key);
// The test of a candidate that starts with `first`, which the caller has just read: `first`
// and at most 18 characters behind it, up to and with a line feed; passed when it is one
// longer than the key and, cut to the key's length, equal to it ignoring case. Either way the
// read position is behind the candidate.
HeaderCandidate MatchSerialHere(DosTextReader& file, int first, const SerialKey& key);

// One record's body, character by character, up to the next header line or the end of the
// file.
class RecordBody {
 public:
  // `at_line_start`: whether the read position is at the start of a line (as after a header
  // line read whole).
  explicit RecordBody(DosTextReader& in, bool at_line_start = true)
      : in_(in), at_line_start_(at_line_start) {}
  // The next character of the body; kEndOfFile once it has ended.
  int Get();
  // Whether it ended at the next header line, whose S has been read.
  bool at_header() const { return at_header_; }

 private:
  DosTextReader& in_;
  bool at_line_start_;
  bool at_header_ = false;
  bool ended_ = false;
};

}  // namespace korax
