// Writing and reading a parameter record's body lines.
#include "params/parameter_lines.hpp"

#include <cassert>

#include "records/record_save.hpp"

namespace korax {

namespace {

constexpr int kSkippedChars = 4;  // "#nn=", not checked

// Reads the rest of a line after `skipped` of its characters were dropped. A line feed among
// the skipped characters ends the line there: a short line must not swallow the next one.
int ReadRestOfLine(DosTextReader& in, int skipped, ParameterLine& line) {
  int c = 0;
  for (; skipped < kSkippedChars; ++skipped) {
    c = in.Get();
    if (c == kEndOfFile || c == kLf) {
      line[0] = kCr;
      return 0;
    }
  }
  std::size_t length = 0;
  for (c = in.Get(); c != kEndOfFile && c != kLf; c = in.Get()) {
    if (length + 1 < line.size()) line[length++] = static_cast<std::uint8_t>(c);
  }
  line[length] = kCr;
  return static_cast<int>(length);
}

}  // namespace

void WriteParameterBody(const ValueTable& parameters, DosTextWriter& out) {
  assert(parameters.kind.count == static_cast<int>(kParameterCount));
  WriteRecordBody(parameters, out);
}

int ReadParameterLine(DosTextReader& in, ParameterLine& line) {
  return ReadRestOfLine(in, 0, line);
}

bool ParameterRecordReader::Next(ParameterLine& line, int& length) {
  if (!ended_) {
    const int first = in_.Get();
    if (first == kEndOfFile || first == 'S') {
      ended_ = true;
    } else if (first == kLf) {
      line[0] = kCr;  // an empty line: an empty value
      length = 0;
      return true;
    } else {
      length = ReadRestOfLine(in_, 1, line);
      return true;
    }
  }
  line[0] = kCr;
  length = 0;
  return false;
}

bool SameValue(const ValueText& slot, const ParameterLine& line, int length) {
  // A saved value longer than a slot can hold is never equal (and is never compared past the
  // slot).
  if (length >= static_cast<int>(slot.size())) return false;
  for (int i = 0; i < length; ++i) {
    if (slot[static_cast<std::size_t>(i)] != line[static_cast<std::size_t>(i)]) return false;
  }
  return slot[static_cast<std::size_t>(length)] == kCr;
}

}  // namespace korax
