// One run of a fleet command: the line and the disk over the real services, the answer watch
// between them and the port, the progress line, the options, and the steps the commands share:
// setting the line, an exchange under the answer limit, reading the drive's values, output.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "cli/answer_watch.hpp"
#include "cli/progress_line.hpp"
#include "disk/disk.hpp"
#include "link/drive_line.hpp"
#include "platform/command_io.hpp"
#include "values/value_table.hpp"

namespace korax {

using Json = nlohmann::ordered_json;

// What a command runs on: the line and the disk it needs, nothing of a screen or a keyboard. A
// command on values has a table of its own besides.
struct CommandRun {
  const CommandOptions& options;
  DriveLine& line;
  Disk& disk;
  CommandIo& io;
  AnswerWatch& watch;
  ProgressLine& progress;
};

// Sets the line as the bit-rate prompt does; fails the command when the device cannot be used
// (missing, not ours to use, in use, not a serial device).
void OpenLine(CommandRun& run);

// What a progress line counts while an exchange runs.
enum class Counting { kAnswers, kLinesSent };
struct ExchangeSteps {
  std::string what;  // "reading parameter", "line": counted on the progress line
  int total;
  Counting counting;
  bool time_left;  // the share done and the time left on the progress line
  // Names the answer that did not come, given the answers that came before it ("parameter
  // #23 (Jog speed)"); and the question a whole read was out of step at, given its number.
  std::function<std::string(int answers)> asked;
  // What the command leaves undone when it fails ("nothing saved").
  std::string undone = "nothing done";
};
// Runs `body` on the line: answers under the limit when it counts them, the progress line
// shown. Fails the command when an answer is late (the drive silent or too slow), when a whole
// read is out of step (its answers are not the answers to its questions) and when the line was
// lost or went down meanwhile.
void Exchange(CommandRun& run, const ExchangeSteps& steps, const std::function<void()>& body);

// Brings the line to rest before the command sends anything; fails the command, with `undone`
// in the message, when the drive does not stop sending.
void RestLine(CommandRun& run, const std::string& undone);

// Reads every value of the table from the drive as the tool reads it: the line brought to rest
// first, each answer in its turn. Fails the command when an answer is late, out of step,
// longer than a value holds, or no text; `undone` says what the command then did not do
// ("nothing saved").
void ReadFromDrive(CommandRun& run, ValueTable& table, const std::string& undone);
// A command given on the command line (ask, monitor) in the PC's characters, as the terminal's
// command line would have taken it; a usage error when it is no line the drive can take (no
// UTF-8, a character the PC lacks, a control character, more than a line holds).
std::string DriveCommandOf(const std::string& argument);
// Puts the command and its CR into CommandBuffer; the index of the CR, for SendCommand.
int PutCommand(DriveLine& line, const std::string& command);

// The drive answers in ASCII text: an answer with any other byte was garbled on the line, and
// fails the command rather than go into a record or a comparison.
void FailUnlessText(std::string_view answer, const std::string& what);

// "#07 (Max. speed)", "#DTPT=05": a value as the messages name it.
std::string ValueNamed(const ValueKind& kind, int n);
// "backup", "table backup": a command on the kind's table as the user gives it.
std::string CommandName(const ValueKind& kind, std::string_view job);
// A value as it is shown: the slot's characters before the CR.
std::string ShownValue(const ValueText& slot);

// The values that differ between two sides ("live" and "saved"): a text table of number,
// name (of a parameter) and both values, and the same as JSON rows.
class DifferenceTable {
 public:
  DifferenceTable(const ValueKind& kind, std::string first, std::string second);
  // Value n differs: its shown texts on both sides.
  void Add(int n, std::string first, std::string second);
  bool empty() const { return json_.empty(); }
  // The header and a row per difference; nothing when there is none.
  std::string Text() const;
  const Json& json() const { return json_; }

 private:
  const ValueKind& kind_;
  std::string first_, second_;
  std::vector<std::vector<std::string>> rows_;
  Json json_ = Json::array();
};

// The start of a JSON document of a command that asked the drive: the command, and the axis
// it addressed (--axis) or null.
Json DriveDocument(const CommandRun& run, const std::string& command);
// The JSON document of the run, with a line feed, on the standard output.
void PrintJson(CommandRun& run, const Json& document);

// The limit in the messages: "3 s", "0.5 s".
std::string LimitText(double seconds);

}  // namespace korax
