// monitor: a command sent every so often, or the drive's own stream listened to, each answer a
// CSV row: the time (UTC, to the millisecond), the answer as the screen shows it, and its value
// where it reads as a number by graph mode's rule.
#include "cli/command_failure.hpp"
#include "cli/command_text.hpp"
#include "cli/commands.hpp"
#include "cli/utc_time.hpp"
#include "link/answer_value.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "link/whole_read.hpp"

namespace korax {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr double kNsPerSecond = 1e9;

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

// A text cell as a spreadsheet keeps it: one it would take for a formula (=, +, -, @ first, or a
// tab or CR) gets the usual apostrophe in front, unless it is a plain number; commas, quotes and
// line ends are quoted.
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

class Rows {
 public:
  Rows(CommandRun& run) : run_(run) {
    const std::string& path = run.options.csv;
    if (!path.empty()) {
      std::string error;
      file_ = run.io.OpenAppend(path, &error);
      if (!file_) Fail(kCommandFileError, "cannot write " + path + ": " + error);
    }
    if (!file_ || file_->WasEmpty()) Write("time,answer,value\n");
  }

  void Answer(std::span<const std::uint8_t> answer) {
    const std::string_view chars(reinterpret_cast<const char*>(answer.data()), answer.size());
    std::string row = UtcStamp(run_.io.WallNs()) + "," + CsvField(ShownText(chars)) + ",";
    // Graph mode reads every answer as a number, 0 where it has no digits; here an answer
    // without digits has no value.
    if (const std::optional<std::int32_t> value = AnswerNumber(answer)) {
      row += std::to_string(*value);
    }
    Write(row + "\n");
  }

 private:
  void Write(const std::string& text) {
    if (!file_) {
      run_.io.Out(text);
      return;
    }
    std::string error;
    if (!file_->Append(text, &error)) {
      Fail(kCommandFileError, "cannot write " + run_.options.csv + ": " + error);
    }
  }

  CommandRun& run_;
  std::unique_ptr<AppendedFile> file_;
};

// Waits for an answer's first byte and takes the answer in, as the terminal does: its CR must
// come within a second of its first byte. False when `ended` says to stop first.
bool TakeAnswer(DriveLine& line, const std::function<bool()>& ended) {
  while ((PortStatus(line) & kDataReady) == 0) {
    if (ended()) return false;
    PollKeys(line);
  }
  return true;
}

std::span<const std::uint8_t> Received(DriveLine& line, std::string_view command) {
  const TimedAnswer answer = ReceiveAnswerTimed(line);
  if (answer.timed_out) {
    Fail(kCommandNoAnswer, "an answer" + std::string(command.empty() ? "" : " to '") +
                               ShownText(command) + (command.empty() ? "" : "'") +
                               " did not end within a second of its first byte");
  }
  return {line.AnswerBuffer.data(), static_cast<std::size_t>(answer.length)};
}

}  // namespace

int Monitor(CommandRun& run) {
  DriveLine& line = run.line;
  const CommandOptions& o = run.options;
  std::string command;
  const bool has_command = !o.args.empty();
  if (has_command) {
    command = DriveCommandOf(o.args[0]);
  }
  Rows rows(run);
  OpenLine(run);
  const std::int64_t start = run.io.MonotonicNs();
  const std::int64_t end = start + static_cast<std::int64_t>(o.for_seconds * kNsPerSecond);
  auto ended = [&] { return o.for_seconds > 0 && run.io.MonotonicNs() >= end; };

  if (o.listen) {
    if (has_command) {
      RestLine(run, "nothing sent");
      PutCommand(line, command);
      SendCommand(line, static_cast<int>(command.size()));
    }
    // A wait for the stream wakes up for the end.
    std::optional<Deadline> wake;
    if (o.for_seconds > 0) {
      wake.emplace(line.idle, line.clock.ElapsedNs() + (end - run.io.MonotonicNs()));
    }
    while (TakeAnswer(line, ended)) rows.Answer(Received(line, {}));
    return kCommandDone;
  }

  const std::int64_t period = o.every_ms * kNsPerMs;
  const ExchangeSteps steps{"",
                            0,
                            Counting::kAnswers,
                            false,
                            [&command](int) { return "'" + ShownText(command) + "'"; },
                            "monitor stopped"};
  // Every command and its answer is one question of one whole read, however long it runs.
  std::optional<WholeRead> read;
  int asked = 0;
  int length = 0;
  for (std::int64_t next = start; !ended();) {
    Exchange(run, steps, [&] {
      if (!read) read.emplace(line);
      read->Asking(asked++);
      PutCommand(line, command);
      SendCommand(line, static_cast<int>(command.size()));
      TakeAnswer(line, [] { return false; });
      const std::span<const std::uint8_t> answer = Received(line, command);
      length = static_cast<int>(answer.size());
      rows.Answer(answer);
    });
    // A period missed (a slow answer) is skipped, not made up by commands back to back.
    const std::int64_t now = run.io.MonotonicNs();
    while (next <= now) next += period;
    if (o.for_seconds > 0 && next >= end) break;
    run.io.SleepUntil(next);
  }
  if (read) Exchange(run, steps, [&] { read->Done(length); });
  return kCommandDone;
}

}  // namespace korax
