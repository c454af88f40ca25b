// records: what a record file holds, record by record: the serial number of its header line,
// the line the header stands on, and how many values its body holds (a data-table record's
// 96 lines are 48 values). No drive.
//
// Streamed: one record is held at a time, whatever the file holds. A first reading checks the
// file and measures the text table's columns; the second prints, so a file that cannot be read
// whole prints nothing, and the table comes out as wide as its widest cell.
#include <algorithm>
#include <array>
#include <functional>

#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "records/file_name_rules.hpp"

namespace korax {

namespace {

// A header line's text behind its S; more than this is not kept.
constexpr std::size_t kSerialChars = 64;
// Output gathered up to this much before it is written.
constexpr std::size_t kOutputChunk = 64 * 1024;

struct RecordEntry {
  std::array<char, kSerialChars> serial{};
  std::size_t serial_length = 0;
  long line = 0;
  long body_lines = 0;
  std::string_view Serial() const { return {serial.data(), serial_length}; }
};

// Reads the file through, telling `each` every record once its end is reached. Records are
// delimited by lines: a header is a line that begins with a capital S.
void ForEachRecord(Disk& disk, const CommandFile& file,
                   const std::function<void(const RecordEntry&)>& each) {
  DosTextReader in;
  OpenForReading(disk, file, in);
  RecordEntry record;
  bool any = false;
  long line = 1;
  bool at_line_start = true;
  bool in_header = false;
  for (int c = in.Get(); c != kEndOfFile; c = in.Get()) {
    if (at_line_start && StartsHeaderLine(c)) {
      if (any) each(record);
      record = RecordEntry{};
      record.line = line;
      any = true;
      in_header = true;
    } else if (in_header && c != kLf) {
      if (record.serial_length < record.serial.size()) {
        record.serial[record.serial_length++] = static_cast<char>(c);
      }
    } else if (at_line_start && any) {
      ++record.body_lines;
    }
    at_line_start = c == kLf;
    if (at_line_start) {
      ++line;
      in_header = false;
    }
  }
  if (in.failed()) {
    Fail(kCommandFileError,
         "cannot read " + file.shown + ": " + ErrnoReason(disk.files.LastError()));
  }
  if (any) each(record);
}

// Text written out in chunks of a bounded size.
class ChunkedOut {
 public:
  explicit ChunkedOut(CommandIo& io) : io_(io) {}
  void Add(std::string_view text) {
    pending_ += text;
    if (pending_.size() >= kOutputChunk) Flush();
  }
  void Flush() {
    if (!pending_.empty()) io_.Out(pending_);
    pending_.clear();
  }

 private:
  CommandIo& io_;
  std::string pending_;
};

// Every line of `text` moved right by `spaces`.
std::string Indented(const std::string& text, std::size_t spaces) {
  const std::string indent(spaces, ' ');
  std::string out = indent;
  for (const char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

// The document as one JSON dump would give it, one record at a time.
void PrintJsonRecords(CommandRun& run, const CommandFile& file, const ValueKind& kind) {
  // Around the list: the document with an empty one, split where the list stands (the last
  // "[]", as "records" is its last member).
  const std::string frame =
      Json{{"command", "records"}, {"file", file.absolute}, {"records", Json::array()}}.dump(
          2, ' ', false, Json::error_handler_t::replace) +
      "\n";
  const std::size_t list = frame.rfind("[]");
  ForEachRecord(run.disk, file, [](const RecordEntry&) {});  // readable whole, before any output
  ChunkedOut out(run.io);
  out.Add(frame.substr(0, list + 1));
  bool first = true;
  ForEachRecord(run.disk, file, [&](const RecordEntry& r) {
    const Json entry{{"serial", ShownText(r.Serial())},
                     {"line", r.line},
                     {"values", r.body_lines / LinesPerValue(kind)}};
    out.Add(first ? "\n" : ",\n");
    out.Add(Indented(entry.dump(2, ' ', false, Json::error_handler_t::replace), 4));
    first = false;
  });
  out.Add(first ? "" : "\n  ");
  out.Add(frame.substr(list + 1));
  out.Flush();
}

std::size_t Digits(long n) { return std::to_string(n).size(); }

// The table as TextTable lays it out: the first reading measures the columns.
void PrintTextRecords(CommandRun& run, const CommandFile& file, const ValueKind& kind) {
  const std::array<std::string_view, 3> heads{"serial", "line", "values"};
  std::size_t serial_width = heads[0].size();
  std::size_t line_width = heads[1].size();
  ForEachRecord(run.disk, file, [&](const RecordEntry& r) {
    serial_width = std::max(serial_width, CharacterCount(ShownText(r.Serial())));
    line_width = std::max(line_width, Digits(r.line));
  });
  ChunkedOut out(run.io);
  const auto row = [&](std::string_view serial, std::string_view line, std::string_view values) {
    std::string text(serial);
    const std::size_t serial_chars = CharacterCount(serial);
    text.append(std::max(serial_width, serial_chars) - serial_chars + 2, ' ');
    text += line;
    text.append(std::max(line_width, line.size()) - line.size() + 2, ' ');
    text += values;
    text += '\n';
    out.Add(text);
  };
  row(heads[0], heads[1], heads[2]);
  ForEachRecord(run.disk, file, [&](const RecordEntry& r) {
    // A record that came since the first reading may stand out of its column; nothing else.
    row(ShownText(r.Serial()), std::to_string(r.line),
        std::to_string(r.body_lines / LinesPerValue(kind)));
  });
  out.Flush();
}

}  // namespace

int Records(CommandRun& run, std::string_view given) {
  const CommandFile file = CommandFileNamed(run, given, "");
  const ValueKind& kind = HasExtension(file.name, static_cast<int>(file.name.size()), "DTL")
                              ? TableValues()
                              : ParameterValues();
  if (run.options.json) {
    PrintJsonRecords(run, file, kind);
  } else {
    PrintTextRecords(run, file, kind);
  }
  return kCommandDone;
}

}  // namespace korax
