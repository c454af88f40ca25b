// records: what a record file holds, record by record: the serial number of its header line,
// the line the header stands on, and how many values its body holds (a data-table record's
// 96 lines are 48 values). No drive.
#include "cli/command_failure.hpp"
#include "cli/command_files.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "records/file_name_rules.hpp"

namespace korax {

namespace {

// A header line's text behind its S; more than this is not kept.
constexpr std::size_t kSerialChars = 64;

struct RecordEntry {
  std::string serial;
  long line = 0;
  long body_lines = 0;
};

}  // namespace

int Records(CommandRun& run, std::string_view given) {
  Korax& k = run.k;
  const CommandFile file = CommandFileNamed(run, given, "");
  const ValueSet& set = HasExtension(file.name, static_cast<int>(file.name.size()), "DTL")
                            ? TableValues()
                            : ParameterValues();
  DosTextReader in;
  OpenForReading(k, file, in);

  // Records are delimited by lines: a header is a line that begins with a capital S.
  std::vector<RecordEntry> records;
  long line = 1;
  bool at_line_start = true;
  bool in_header = false;
  for (int c = in.Get(); c != kEndOfFile; c = in.Get()) {
    if (at_line_start && StartsHeaderLine(c)) {
      records.push_back({{}, line, 0});
      in_header = true;
    } else if (in_header && c != kLf) {
      if (records.back().serial.size() < kSerialChars)
        records.back().serial.push_back(static_cast<char>(c));
    } else if (at_line_start && !records.empty()) {
      ++records.back().body_lines;
    }
    at_line_start = c == kLf;
    if (at_line_start) {
      ++line;
      in_header = false;
    }
  }
  if (in.failed()) {
    Fail(kCommandFileError, "cannot read " + file.shown + ": a read failed");
  }

  if (run.options.json) {
    Json list = Json::array();
    for (const RecordEntry& r : records) {
      list.push_back({{"serial", ShownText(r.serial)},
                      {"line", r.line},
                      {"values", r.body_lines / set.lines_per_value}});
    }
    PrintJson(run, Json{{"command", "records"}, {"file", file.absolute}, {"records", list}});
    return kCommandDone;
  }
  std::vector<std::vector<std::string>> rows{{"serial", "line", "values"}};
  for (const RecordEntry& r : records) {
    rows.push_back({ShownText(r.serial), std::to_string(r.line),
                    std::to_string(r.body_lines / set.lines_per_value)});
  }
  run.io.Out(TextTable(rows));
  return kCommandDone;
}

}  // namespace korax
