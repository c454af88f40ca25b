// A parameter record's body lines "#nn=value" as they are written and read back: the body of the
// 64, one line, a record's body line by line, and F4's rule for a value saved and a value in a
// slot.
#pragma once

#include <array>
#include <cstdint>

#include "records/dos_text_file.hpp"
#include "values/value_table.hpp"

namespace korax {

inline constexpr std::size_t kParameterLineBytes = 40;  // 39 value characters and a CR
using ParameterLine = std::array<std::uint8_t, kParameterLineBytes>;

// The 64 body lines "#nn=value", each ended by a line feed: what F3 saves and F5 prints under
// its heading. The record files write every kind's body by one rule; this is its parameters'.
void WriteParameterBody(const ValueTable& parameters, DosTextWriter& out);

// One body line: four characters skipped, the rest up to the line feed is the value, kept up
// to 39 characters with a CR behind (longer values are cut; the line is still read to its
// end). Returns the number of value characters kept.
int ReadParameterLine(DosTextReader& in, ParameterLine& line);

// F4's compare rule: a slot equals a saved value of `length` characters exactly when it holds
// those characters followed by its CR.
bool SameValue(const ValueText& slot, const ParameterLine& line, int length);

// Reads a record's body line by line and stops at its end: the end of the file, or a line that
// starts with a capital S (the next record's header). Lines missing behind that end read as
// empty values.
class ParameterRecordReader {
 public:
  explicit ParameterRecordReader(DosTextReader& in) : in_(in) {}
  // The next value; false (and an empty value) once the record has ended.
  bool Next(ParameterLine& line, int& length);

 private:
  DosTextReader& in_;
  bool ended_ = false;
};

}  // namespace korax
