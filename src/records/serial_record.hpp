// Serial-number keys and the lookup of a record's header line in a record file.
#pragma once

#include <array>
#include <string_view>

#include "korax.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

inline constexpr std::size_t kSerialKeyBytes = 20;
inline constexpr int kMaxSerialChars = 18;  // typed; only 17 can be found again
// A candidate header: its first character and at most 18 read behind it.
inline constexpr int kMaxCandidateChars = 19;

// 'S', the typed serial number, a zero byte.
struct SerialKey {
  std::array<char, kSerialKeyBytes> text{'S'};
  // The key's text up to its first zero byte (an extended key typed into it ends it there).
  std::string_view View() const;
  int Length() const { return static_cast<int>(View().size()); }
};

// Reads the serial number typed at the cursor into the key behind its 'S'.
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

// Searches from the current read position for the key's header. True with the read position
// at the record's first body line. k.HeaderBuffer holds the last candidate.
bool FindSerialRecord(Korax& k, DosTextReader& file, const SerialKey& key,
                      HeaderCandidate* candidate = nullptr);
// The same test on the candidate that starts with `first`, which the caller has just read.
bool MatchSerialHere(Korax& k, DosTextReader& file, int first, const SerialKey& key,
                     HeaderCandidate* candidate = nullptr);

}  // namespace korax
