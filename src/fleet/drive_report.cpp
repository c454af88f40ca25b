// A drive's report and its JSON, both ways.
#include "fleet/drive_report.hpp"

#include <array>
#include <cmath>

namespace korax {

namespace {

struct OutcomeWord {
  DriveOutcome outcome;
  std::string_view name;
};
constexpr std::array<OutcomeWord, 5> kOutcomes = {{
    {DriveOutcome::kSaved, "saved"},
    {DriveOutcome::kUnchanged, "unchanged"},
    {DriveOutcome::kChanged, "changed"},
    {DriveOutcome::kFailed, "failed"},
    {DriveOutcome::kRead, "read"},
}};

std::string TwoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

FleetJson TextOrNull(const std::string& text) {
  return text.empty() ? FleetJson(nullptr) : FleetJson(text);
}

// Reads the members of one JSON object, noting the first that is missing or of the wrong type.
class Fields {
 public:
  Fields(const FleetJson& object, std::string* why) : object_(object), why_(why) {
    if (!object_.is_object()) Bad("the document is not an object");
  }
  bool ok() const { return ok_; }

  void Text(const char* key, std::string& into, bool nullable = false) {
    const FleetJson* value = Find(key);
    if (value == nullptr) return;
    if (nullable && value->is_null()) return into.clear();
    if (!value->is_string()) return Bad(std::string("'") + key + "' is not a string");
    into = value->get<std::string>();
  }
  void Whole(const char* key, int& into) {
    const FleetJson* value = Find(key);
    if (value == nullptr) return;
    if (!value->is_number_integer()) return Bad(std::string("'") + key + "' is not a number");
    into = value->get<int>();
  }
  void Number(const char* key, double& into) {
    const FleetJson* value = Find(key);
    if (value == nullptr) return;
    if (!value->is_number()) return Bad(std::string("'") + key + "' is not a number");
    into = value->get<double>();
  }
  void Flag(const char* key, bool& into) {
    const FleetJson* value = Find(key);
    if (value == nullptr) return;
    if (!value->is_boolean()) return Bad(std::string("'") + key + "' is not true or false");
    into = value->get<bool>();
  }
  // An array member; null when it is missing and optional.
  const FleetJson* List(const char* key, bool required = true) {
    if (!ok_) return nullptr;
    if (!required && !object_.contains(key)) return nullptr;
    const FleetJson* value = Find(key);
    if (value != nullptr && !value->is_array()) {
      Bad(std::string("'") + key + "' is not a list");
      return nullptr;
    }
    return value;
  }
  void Bad(std::string why) {
    if (ok_ && why_ != nullptr) *why_ = std::move(why);
    ok_ = false;
  }

 private:
  const FleetJson* Find(const char* key) {
    if (!ok_) return nullptr;
    const auto at = object_.find(key);
    if (at == object_.end()) {
      Bad(std::string("'") + key + "' is missing");
      return nullptr;
    }
    return &*at;
  }

  const FleetJson& object_;
  std::string* why_;
  bool ok_ = true;
};

}  // namespace

std::string_view OutcomeName(DriveOutcome outcome) {
  for (const OutcomeWord& word : kOutcomes) {
    if (word.outcome == outcome) return word.name;
  }
  return "failed";
}

std::optional<DriveOutcome> OutcomeNamed(std::string_view name) {
  for (const OutcomeWord& word : kOutcomes) {
    if (word.name == name) return word.outcome;
  }
  return std::nullopt;
}

double JsonSeconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

std::string ChangeLabel(const ValueChange& change) {
  return (change.table ? "#DTPT=" : "#") + TwoDigits(change.number);
}

FleetJson DriveJson(const DriveReport& drive) {
  FleetJson changes = FleetJson::array();
  for (const ValueChange& change : drive.changes) {
    changes.push_back({{"table", change.table},
                       {"number", change.number},
                       {"name", change.name},
                       {"before", change.before},
                       {"after", change.after}});
  }
  FleetJson json{{"name", drive.name},
                 {"port", drive.port},
                 {"axis", TextOrNull(drive.axis)},
                 {"serial", drive.serial},
                 {"outcome", OutcomeName(drive.outcome)},
                 {"status", drive.status},
                 {"error", TextOrNull(drive.error)},
                 {"changes", std::move(changes)}};
  if (!drive.items.empty()) {
    FleetJson items = FleetJson::array();
    for (const StatusAnswer& item : drive.items) {
      items.push_back({{"name", item.name}, {"answer", item.answer}});
    }
    json["items"] = std::move(items);
  }
  json["seconds"] = JsonSeconds(drive.seconds);
  return json;
}

std::optional<DriveReport> DriveFromJson(const FleetJson& json, std::string* why) {
  DriveReport drive;
  Fields fields(json, why);
  fields.Text("name", drive.name);
  fields.Text("port", drive.port);
  fields.Text("axis", drive.axis, true);
  fields.Text("serial", drive.serial);
  std::string outcome;
  fields.Text("outcome", outcome);
  if (fields.ok()) {
    const std::optional<DriveOutcome> named = OutcomeNamed(outcome);
    if (named) {
      drive.outcome = *named;
    } else {
      fields.Bad("unknown outcome '" + outcome + "'");
    }
  }
  fields.Whole("status", drive.status);
  fields.Text("error", drive.error, true);
  fields.Number("seconds", drive.seconds);
  if (const FleetJson* changes = fields.List("changes")) {
    for (const FleetJson& element : *changes) {
      ValueChange& change = drive.changes.emplace_back();
      Fields item(element, why);
      item.Flag("table", change.table);
      item.Whole("number", change.number);
      item.Text("name", change.name);
      item.Text("before", change.before);
      item.Text("after", change.after);
      if (!item.ok()) return std::nullopt;
    }
  }
  if (const FleetJson* items = fields.List("items", false)) {
    for (const FleetJson& element : *items) {
      StatusAnswer& answer = drive.items.emplace_back();
      Fields item(element, why);
      item.Text("name", answer.name);
      item.Text("answer", answer.answer);
      if (!item.ok()) return std::nullopt;
    }
  }
  if (!fields.ok()) return std::nullopt;
  return drive;
}

std::optional<DriveReport> DriveFromText(std::string_view text, std::string* why) {
  const FleetJson json = FleetJson::parse(text, nullptr, false);
  if (json.is_discarded()) {
    if (why != nullptr) *why = "not a JSON document";
    return std::nullopt;
  }
  return DriveFromJson(json, why);
}

}  // namespace korax
