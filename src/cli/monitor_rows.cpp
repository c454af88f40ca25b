// monitor's rows as CSV or JSON lines.
#include "cli/monitor_rows.hpp"

#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/utc_time.hpp"
#include "link/answer_value.hpp"
#include "status/status_items.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

// Whether a spreadsheet takes the cell for a number: a sign, digits with one point, an exponent.
bool IsNumber(std::string_view cell) {
  std::size_t i = 0;
  if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') ++i;
    return i - from;
  };
  std::size_t mantissa = digits();
  if (i < cell.size() && cell[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < cell.size() && (cell[i] == 'e' || cell[i] == 'E')) {
    ++i;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == cell.size();
}

std::string_view Chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string CsvField(const std::string& text) {
  std::string cell = text;
  constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  if (!cell.empty() && kFormulaStarts.find(cell.front()) != std::string_view::npos &&
      !IsNumber(cell)) {
    cell.insert(0, 1, '\'');
  }
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

std::optional<std::int32_t> MonitorValue(std::string_view command, std::string_view answer) {
  if (IsBitQuery(command) && IsBitRegister(answer)) return std::nullopt;
  return AnswerNumber(
      std::span(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()));
}

MonitorRows::MonitorRows(CommandRun& run, std::span<const std::string> commands)
    : run_(run), commands_(commands), answers_(commands.size()) {
  const std::string& path = run.options.csv;
  if (!path.empty()) {
    std::string error;
    file_ = run.io.OpenAppend(path, &error);
    if (!file_) Fail(kCommandFileError, "cannot write " + path + ": " + error);
  }
  if (run.options.json || (file_ && !file_->WasEmpty())) return;
  // One command keeps the columns a file of earlier runs has; several name theirs.
  std::string header = "time";
  if (commands.size() == 1) {
    header += ",answer,value";
  } else {
    for (const std::string& command : commands) {
      const std::string shown = ShownText(command);
      header += "," + CsvField(shown) + "," + CsvField(shown + " value");
    }
  }
  Write(header + "\n");
}

void MonitorRows::Take(std::size_t n, std::span<const std::uint8_t> answer) {
  if (n < answers_.size()) answers_[n].assign(Chars(answer));
}

std::string MonitorRows::Stamp() const { return UtcStamp(run_.io.WallNs()); }

void MonitorRows::Row() {
  if (run_.options.json) {
    Json answers = Json::array();
    for (std::size_t i = 0; i < answers_.size(); ++i) {
      const std::optional<std::int32_t> value = MonitorValue(commands_[i], answers_[i]);
      answers.push_back(
          {{"command", commands_[i].empty() ? Json(nullptr) : Json(ShownText(commands_[i]))},
           {"answer", ShownText(answers_[i])},
           {"value", value ? Json(*value) : Json(nullptr)}});
    }
    Write(Json{{"time", Stamp()}, {"answers", std::move(answers)}}.dump(
              -1, ' ', false, Json::error_handler_t::replace) +
          "\n");
    return;
  }
  std::string row = Stamp();
  for (std::size_t i = 0; i < answers_.size(); ++i) {
    row += "," + CsvField(ShownText(answers_[i])) + ",";
    if (const std::optional<std::int32_t> value = MonitorValue(commands_[i], answers_[i])) {
      row += std::to_string(*value);
    }
  }
  Write(row + "\n");
}

void MonitorRows::Lost(std::string_view reason) {
  const std::string shown = TerminalSafe(reason);
  run_.io.Err("korax: monitor: the line was lost (" + shown + "); waiting for it to come back\n");
  if (run_.options.json) {
    Write(Json{{"time", Stamp()}, {"line", "lost"}, {"reason", shown}}.dump(
              -1, ' ', false, Json::error_handler_t::replace) +
          "\n");
    return;
  }
  // The row says so where an answer would stand, the other cells empty.
  Write(Stamp() + "," + CsvField("[line lost: " + shown + "]") +
        std::string(answers_.size() * 2 - 1, ',') + "\n");
}

void MonitorRows::Back() {
  run_.io.Err("korax: monitor: the line is back\n");
  if (run_.options.json) {
    Write(Json{{"time", Stamp()}, {"line", "back"}}.dump(-1, ' ', false,
                                                         Json::error_handler_t::replace) +
          "\n");
    return;
  }
  Write(Stamp() + ",[line back]" + std::string(answers_.size() * 2 - 1, ',') + "\n");
}

void MonitorRows::Write(const std::string& text) {
  if (!file_) {
    run_.io.Out(text);
    return;
  }
  std::string error;
  if (!file_->Append(text, &error)) {
    Fail(kCommandFileError, "cannot write " + run_.options.csv + ": " + error);
  }
}

}  // namespace korax
