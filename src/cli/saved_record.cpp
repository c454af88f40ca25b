// Reading one record's values, line by line, under the record files' reading rules.
#include "cli/saved_record.hpp"

#include <algorithm>
#include <string_view>

#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"

namespace korax {

namespace {

// The longest line prefix a record kind writes ("#DTPT=05") and the value behind it.
constexpr std::size_t kLineChars = 8 + kParameterLineBytes - 1;

struct Line {
  std::array<char, kLineChars> text{};
  std::size_t length = 0;
  std::string_view View() const { return {text.data(), length}; }
};

// The next line of the body (its line feed not kept; what does not fit is dropped); false at
// the body's end.
bool NextLine(RecordBody& body, Line& line) {
  line.length = 0;
  int c = body.Get();
  if (c == kEndOfFile) return false;
  for (; c != kEndOfFile && c != kLf; c = body.Get()) {
    if (line.length < line.text.size()) line.text[line.length++] = static_cast<char>(c);
  }
  return true;
}

}  // namespace

SavedRecord ReadSavedRecord(Korax& k, const CommandFile& file, const SerialKey& key,
                            const ValueSet& set) {
  DosTextReader in;
  OpenForReading(k, file, in);
  if (!FindSerialRecord(k, in, key)) {
    if (in.failed()) Fail(kCommandFileError, "cannot read " + file.shown + ": a read failed");
    Fail(kCommandNoRecord, "no record " + ShownText(key.View()) + " in " + file.shown);
  }
  SavedRecord record;
  for (auto& value : record.values) value[0] = kCr;
  RecordBody body(in);
  Line line;
  auto odd = [&record, &line](int number) {
    if (record.odd_line != 0) return;
    record.odd_line = number;
    record.odd_text = ShownText(line.View());
  };
  for (int i = 0; NextLine(body, line); ++i) {
    const int n = i / set.lines_per_value;
    const int part = i % set.lines_per_value;
    const int number = i + 2;  // the header is line 1
    if (n >= set.count) {
      if (line.length > 0) odd(number);  // an empty line behind the record does no harm
      continue;
    }
    const std::string expected = set.line_text(n, part);
    if (part + 1 < set.lines_per_value) {
      if (line.View() != expected) odd(number);
      continue;
    }
    if (line.View().substr(0, expected.size()) != expected) odd(number);
    // As F4 reads a value: the prefix's characters skipped unchecked, the rest is the value.
    const std::string_view value =
        line.length > expected.size() ? line.View().substr(expected.size()) : std::string_view();
    const std::size_t kept = std::min(value.size(), kParameterLineBytes - 1);
    auto& slot = record.values[static_cast<std::size_t>(n)];
    std::copy_n(value.begin(), kept, slot.begin());
    slot[kept] = kCr;
    record.lengths[static_cast<std::size_t>(n)] = static_cast<int>(kept);
    if (value.size() > kept) odd(number);
    record.values_read = n + 1;
  }
  if (in.failed()) Fail(kCommandFileError, "cannot read " + file.shown + ": a read failed");
  return record;
}

}  // namespace korax
