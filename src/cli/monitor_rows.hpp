// monitor's output: a CSV row or a JSON line for each round of answers (the time, then each
// command's answer as the screen shows it and its value where it reads as a number), and a row
// for a line lost and a line back; on the standard output or appended to the --csv file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_run.hpp"

namespace korax {

// A cell as a spreadsheet keeps it: one it would take for a formula (=, +, -, @ first, or a tab
// or CR) gets the usual apostrophe in front, unless it is a plain number; commas, quotes and line
// ends are quoted.
std::string CsvField(const std::string& text);

// The value of a command's answer in the rows: graph mode's number, none for an answer without
// digits and for a bit register's answer, which is a string of bits and no number.
std::optional<std::int32_t> MonitorValue(std::string_view command, std::string_view answer);

class MonitorRows {
 public:
  // The commands of a round, one column pair each ("" for what the drive sends unasked). The CSV
  // header goes out at once unless the file it is appended to holds something already.
  MonitorRows(CommandRun& run, std::span<const std::string> commands);

  // The answer to command `n` of the round: taken from AnswerBuffer, `length` characters.
  void Take(std::size_t n, std::span<const std::uint8_t> answer);
  // The round's row, at the present time, of the answers taken since the last row.
  void Row();
  // The line was lost (`reason`), and is back.
  void Lost(std::string_view reason);
  void Back();

 private:
  void Write(const std::string& text);
  std::string Stamp() const;

  CommandRun& run_;
  std::span<const std::string> commands_;
  std::vector<std::string> answers_;  // the round's, reused from round to round
  std::unique_ptr<AppendedFile> file_;
};

}  // namespace korax
