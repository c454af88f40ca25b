// What a fleet run found on one drive: its outcome, the values that changed, the exit status and
// message of a failure, how long it took, and for a status run its answers. A drive's report
// also travels as JSON, from the process that read the drive to the one that reports the run.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korax {

using FleetJson = nlohmann::ordered_json;

enum class DriveOutcome : std::uint8_t {
  kSaved,      // no record before: the first backup was saved
  kUnchanged,  // read, the same as the saved record
  kChanged,    // read, different from the saved record (saved by a backup, told by a diff)
  kFailed,     // not read; `status` and `error` say why
  kRead,       // a status run read every item
};

std::string_view OutcomeName(DriveOutcome outcome);
std::optional<DriveOutcome> OutcomeNamed(std::string_view name);

// One value that differs between the saved record and the drive.
struct ValueChange {
  bool table = false;  // a data-table entry; otherwise a parameter
  int number = 0;      // 0-63, or 0-47 for the table
  std::string name;    // the parameter's name as the program shows it; empty when it has none
  std::string before;  // the saved value, shown as the screen shows it
  std::string after;   // the drive's value
};

// One status item as the drive answered it.
struct StatusAnswer {
  std::string name;    // "INST", "MODE"
  std::string answer;  // shown as the screen shows it
};

struct DriveReport {
  std::string name, port, axis, serial;
  DriveOutcome outcome = DriveOutcome::kFailed;
  int status = 0;     // the command's exit status: 0 when read
  std::string error;  // the failure's one line, without "korax: "; empty when read
  std::vector<ValueChange> changes;
  std::vector<StatusAnswer> items;  // a status run's fifteen answers
  double seconds = 0;
};

// "#04", "#DTPT=12": a change's value as the drive's commands name it.
std::string ChangeLabel(const ValueChange& change);

// Seconds as the JSON gives them: to the millisecond, which is what a reader compares.
double JsonSeconds(double seconds);

FleetJson DriveJson(const DriveReport& drive);
// The report back from its JSON; nothing, with the reason in `why`, when the document is not
// one (a child that died half way through its answer).
std::optional<DriveReport> DriveFromJson(const FleetJson& json, std::string* why);
// The same from the document's text.
std::optional<DriveReport> DriveFromText(std::string_view text, std::string* why);

}  // namespace korax
