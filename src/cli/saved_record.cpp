// Reading one record's values, line by line, under the record files' reading rules.
#include "cli/saved_record.hpp"

#include <algorithm>
#include <string_view>

#include "cli/command_failure.hpp"
#include "cli/command_run.hpp"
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

// The number a value's first line gives ("#05=...", "#DTPT=05": 5), or -1 when the line does
// not begin as one of the set's does.
int NumberOf(const ValueKind& kind, std::string_view line) {
  const std::string first = ValueNumber(kind, 0);  // "#00", "#DTPT=00"
  const std::string_view prefix = std::string_view(first).substr(0, first.size() - 2);
  if (line.size() < first.size() || line.substr(0, prefix.size()) != prefix) return -1;
  const char tens = line[prefix.size()];
  const char units = line[prefix.size() + 1];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  const int n = (tens - '0') * 10 + (units - '0');
  return n < kind.count ? n : -1;
}

// Line `line` of the lines a record holds value n in: every one but the last exactly this, the
// last the value behind this.
std::string LineText(const ValueKind& kind, int n, int line) {
  return line + 1 < LinesPerValue(kind) ? ValueNumber(kind, n) : ValueHead(kind, n) + "=";
}

// What a record's lines tell, as they are read.
class RecordLines {
 public:
  explicit RecordLines(const ValueKind& kind) : kind_(kind) {}

  // Line `number` of the record (the header is line 1), with `line` its text.
  void Take(int number, const Line& line, SavedRecord& record) {
    if (part_ == 0) {
      TakeFirst(number, line, record);
    } else if (part_ + 1 < LinesPerValue(kind_)) {
      if (line.View() != LineText(kind_, current_, part_)) Odd(number, line);
      ++part_;
    } else {
      TakeValue(number, line, LineText(kind_, current_, part_), record);
      part_ = 0;
    }
  }

  // The reason the record is not whole, once every line is in; empty when it is.
  std::string Verdict() const {
    if (!odd_.empty()) return odd_;
    if (!twice_.empty()) return twice_;
    const std::string held = "it holds " + std::to_string(held_) + " of the " +
                             std::to_string(kind_.count) + " " + std::string(kind_.items);
    for (int n = 0; n < kind_.count; ++n) {
      if (line_of_[static_cast<std::size_t>(n)] == 0) {
        return "it has no line for " + Named(n) + "; " + held;
      }
    }
    if (part_ != 0) return "its last " + std::string(kind_.item) + " has no value line";
    return out_of_order_;
  }

 private:
  std::string Named(int n) const { return std::string(kind_.item) + " " + ValueNamed(kind_, n); }

  void Odd(int number, const Line& line) {
    if (odd_.empty()) {
      odd_ = "its line " + std::to_string(number) + " is not as a save writes it: '" +
             ShownText(line.View()) + "'";
    }
  }

  void TakeFirst(int number, const Line& line, SavedRecord& record) {
    // An empty line behind the whole record does no harm.
    if (line.length == 0 && held_ == kind_.count) return;
    const int n = NumberOf(kind_, line.View());
    if (n < 0) {
      Odd(number, line);
      return;
    }
    const auto i = static_cast<std::size_t>(n);
    if (line_of_[i] != 0 && twice_.empty()) {
      twice_ = "it holds " + Named(n) + " twice, on lines " + std::to_string(line_of_[i]) +
               " and " + std::to_string(number);
    }
    if (line_of_[i] == 0) {
      line_of_[i] = number;
      ++held_;
    }
    if (n < last_ && out_of_order_.empty()) {
      out_of_order_ = "its lines are out of order: " + Named(n) + " stands on line " +
                      std::to_string(number) + ", behind " + ValueNumber(kind_, last_);
    }
    last_ = std::max(last_, n);
    current_ = n;
    if (LinesPerValue(kind_) == 1) {
      TakeValue(number, line, LineText(kind_, n, 0), record);
      return;
    }
    if (line.View() != LineText(kind_, n, 0)) Odd(number, line);
    part_ = 1;
  }

  // The value behind `prefix` on the value's last line, as F4 reads it.
  void TakeValue(int number, const Line& line, const std::string& prefix, SavedRecord& record) {
    if (line.View().substr(0, prefix.size()) != prefix) Odd(number, line);
    const std::string_view value =
        line.length > prefix.size() ? line.View().substr(prefix.size()) : std::string_view();
    const std::size_t kept = std::min(value.size(), kParameterLineBytes - 1);
    auto& slot = record.values[static_cast<std::size_t>(current_)];
    std::copy_n(value.begin(), kept, slot.begin());
    slot[kept] = kCr;
    record.lengths[static_cast<std::size_t>(current_)] = static_cast<int>(kept);
    if (value.size() > kept) Odd(number, line);
  }

  const ValueKind& kind_;
  std::array<int, kParameterCount> line_of_{};  // the line that gave each number, 0: none
  int held_ = 0;                                // numbers given
  int last_ = -1;                               // the highest number given so far
  int current_ = 0;                             // the value whose lines are being read
  int part_ = 0;                                // which of its lines comes next
  std::string odd_, twice_, out_of_order_;      // the first of each kind found
};

}  // namespace

SavedRecord ReadSavedRecord(Disk& disk, const CommandFile& file, const SerialKey& key,
                            const ValueKind& kind) {
  DosTextReader in;
  OpenForReading(disk, file, in);
  if (!FindSerialRecord(in, key)) {
    if (in.failed()) Fail(kCommandFileError, "cannot read " + file.shown + ": a read failed");
    Fail(kCommandNoRecord, "no record " + ShownText(key.View()) + " in " + file.shown);
  }
  SavedRecord record;
  for (auto& value : record.values) value[0] = kCr;
  RecordBody body(in);
  RecordLines lines(kind);
  Line line;
  for (int number = 2; NextLine(body, line); ++number) lines.Take(number, line, record);
  if (in.failed()) Fail(kCommandFileError, "cannot read " + file.shown + ": a read failed");
  record.not_whole = lines.Verdict();
  return record;
}

void FailUnlessWhole(const SavedRecord& record, std::string_view doing, const CommandFile& file,
                     const SerialKey& key) {
  if (record.Whole()) return;
  Fail(kCommandFileError, std::string(doing) + " " + ShownText(key.View()) + " in " + file.shown +
                              ": " + record.not_whole);
}

}  // namespace korax
