// Serial-number keys, the lookup of a record's header line in a record file, and where a
// record's body ends. Records are delimited by lines: a header is a line that begins with a
// capital S, and a body runs to the next such line, so a stored value with an S in it is never
// taken for a header.
#pragma once

#include <array>
#include <string_view>

#include "korax.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

inline constexpr std::size_t kSerialKeyBytes = 20;
// The longest serial number a lookup finds again: its candidate reads 18 characters behind the
// S, so a header of 18 is read in two pieces and never matches. Typing stops here.
inline constexpr int kMaxSerialChars = 17;
// A candidate header: its first character and at most 18 read behind it.
inline constexpr int kMaxCandidateChars = 19;

// 'S', the typed serial number, a zero byte.
struct SerialKey {
  std::array<char, kSerialKeyBytes> text{'S'};
  // The key's text up to its first zero byte (an extended key typed into it ends it there).
  std::string_view View() const;
  int Length() const { return static_cast<int>(View().size()); }
};

// Reads the serial number typed at the cursor into the key behind its 'S': at most 17
// characters, a further key sounds the bell, so no save writes a record it cannot find again.
int InputSerialKey(Korax& k, SerialKey& key);

// Letters A-Z equal a-z; nothing else is folded.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
bool KeysEqual(const SerialKey& a, const SerialKey& b);

// What the last lookup read as its candidate, before the cut of a passed length test.
struct HeaderCandidate {
  std::array<char, kMaxCandidateChars + 1> text{};
  int length = 0;       // characters read, the first included
  bool has_lf = false;  // the candidate ends with its line feed
  bool at_end = false;  // the file ended inside the candidate
};

// A record's header line is a line that begins with this.
inline constexpr std::uint8_t kHeaderStart = 'S';
inline constexpr bool StartsHeaderLine(int c) { return c == kHeaderStart; }

// Searches from the current read position, which is at the start of a line, for the key's
// header: each line that begins with S is a candidate, read as MatchSerialHere reads it. True
// with the read position at the record's first body line (behind the whole header line, also
// when that is longer than a candidate). k.HeaderBuffer holds the last candidate.
bool FindSerialRecord(Korax& k, DosTextReader& file, const SerialKey& key,
                      HeaderCandidate* candidate = nullptr);
// The test of a candidate that starts with `first`, which the caller has just read: `first`
// and at most 18 characters behind it, up to and with a line feed; passed when it is one
// longer than the key and, cut to the key's length, equal to it ignoring case. Either way the
// read position is behind the candidate.
bool MatchSerialHere(Korax& k, DosTextReader& file, int first, const SerialKey& key,
                     HeaderCandidate* candidate = nullptr);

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
