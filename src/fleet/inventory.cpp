// The inventory read with toml++: its keys checked against the ones it may hold, each value's
// type and range, the drives' names and the lines they share, every fault with its line.
#include "fleet/inventory.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "link/drive_line.hpp"

namespace korax {

namespace {

constexpr std::array<std::string_view, 4> kTopKeys = {"records", "metrics", "git", "drive"};
constexpr std::array<std::string_view, 6> kDriveKeys = {"name", "port",   "bps",
                                                        "axis", "serial", "table"};
constexpr std::string_view kMetricsSuffix = ".prom";

int LineOf(const toml::source_region& region) { return static_cast<int>(region.begin.line); }

std::string TypeWords(toml::node_type type) {
  switch (type) {
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "a whole number";
    case toml::node_type::floating_point:
      return "a number with a fraction";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return "a date or time";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

template <std::size_t N>
std::string KeyList(const std::array<std::string_view, N>& keys) {
  std::string list;
  for (const std::string_view key : keys) {
    if (!list.empty()) list += ", ";
    list += key;
  }
  return list;
}

// Collects the faults of one file.
class Checker {
 public:
  explicit Checker(std::vector<InventoryError>& errors) : errors_(errors) {}

  void Add(int line, std::string message) { errors_.push_back({line, std::move(message)}); }

  // Every key of `table` must be one of `keys`.
  template <std::size_t N>
  void KnownKeys(const toml::table& table, const std::array<std::string_view, N>& keys,
                 std::string_view where) {
    for (auto&& [key, node] : table) {
      if (std::find(keys.begin(), keys.end(), key.str()) != keys.end()) continue;
      Add(LineOf(key.source()), "unknown key '" + std::string(key.str()) + "'" +
                                    std::string(where) + " (" + KeyList(keys) + ")");
    }
  }

  // The string at `key`, or null (a fault told when it is required or of another type).
  const std::string* String(const toml::table& table, std::string_view key, int table_line,
                            bool required, int* line = nullptr) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      if (required) Add(table_line, "'" + std::string(key) + "' is missing");
      return nullptr;
    }
    if (line != nullptr) *line = LineOf(node->source());
    if (const auto* value = node->as_string()) return &value->get();
    WrongType(*node, key, "a string in quotes");
    return nullptr;
  }

  // The boolean at `key`, or `fallback` when it is not there.
  bool Boolean(const toml::table& table, std::string_view key, bool fallback) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return fallback;
    if (const auto* value = node->as_boolean()) return value->get();
    WrongType(*node, key, "true or false");
    return fallback;
  }

  void WrongType(const toml::node& node, std::string_view key, std::string_view wanted) {
    Add(LineOf(node.source()), "'" + std::string(key) + "' must be " + std::string(wanted) +
                                   ", not " + TypeWords(node.type()));
  }

 private:
  std::vector<InventoryError>& errors_;
};

std::string WhyAxisUnfit(std::string_view axis) {
  if (axis == "*") return "addresses every drive on the line";
  if (IsAxisName(axis)) return {};
  return "is not a drive's axis name: 1 to " + std::to_string(kAxisNameBytes) +
         " characters without blanks or a colon";
}

// A path of the inventory: a relative one is taken from the inventory's own directory.
std::string FromInventory(const std::string& inventory, const std::string& path) {
  const std::filesystem::path given(path);
  if (given.is_absolute()) return path;
  return (std::filesystem::path(inventory).parent_path() / given).lexically_normal().string();
}

void ReadDrive(Checker& check, const toml::table& table, FleetDrive& drive) {
  drive.line = LineOf(table.source());
  check.KnownKeys(table, kDriveKeys, " in [[drive]]");
  drive.name_line = drive.line;
  if (const std::string* name = check.String(table, "name", drive.line, true, &drive.name_line)) {
    drive.name = *name;
    if (const std::string why = WhyDriveNameUnfit(*name); !why.empty()) {
      check.Add(drive.name_line, "drive name '" + *name + "' " + why);
    }
  }
  drive.port_line = drive.line;
  if (const std::string* port = check.String(table, "port", drive.line, true, &drive.port_line)) {
    drive.port = *port;
    if (port->empty() || port->front() != '/') {
      check.Add(drive.port_line, "port '" + *port + "' must be a device's path (/dev/...)");
    }
  }
  drive.serial_line = drive.line;
  if (const std::string* serial =
          check.String(table, "serial", drive.line, true, &drive.serial_line)) {
    drive.serial = *serial;
  }
  int axis_line = drive.line;
  if (const std::string* axis = check.String(table, "axis", drive.line, false, &axis_line)) {
    drive.axis = *axis;
    if (const std::string why = WhyAxisUnfit(*axis); !why.empty()) {
      check.Add(axis_line, "axis '" + *axis + "' " + why);
    }
  }
  if (const toml::node* bps = table.get("bps")) {
    const auto* value = bps->as_integer();
    if (value == nullptr) {
      check.WrongType(*bps, "bps", "a whole number (1200, 4800 or 9600)");
    } else if (const std::int64_t rate = value->get();
               rate != 1200 && rate != 4800 && rate != 9600) {
      check.Add(LineOf(bps->source()),
                "unknown bit rate " + std::to_string(rate) + " (1200, 4800 or 9600)");
    } else {
      drive.bps = static_cast<int>(rate);
    }
  }
  drive.table = check.Boolean(table, "table", true);
}

void ReadDrives(Checker& check, const toml::table& top, Inventory& inventory) {
  const toml::node* node = top.get("drive");
  if (node == nullptr) {
    check.Add(0, "no drives: give each as a [[drive]] table");
    return;
  }
  const toml::array* drives = node->as_array();
  if (drives == nullptr) {
    check.Add(LineOf(node->source()), "'drive' must be [[drive]] tables, not " +
                                          TypeWords(node->type()) + " (write [[drive]])");
    return;
  }
  if (drives->empty()) check.Add(LineOf(node->source()), "no drives: the list is empty");
  for (const toml::node& element : *drives) {
    const toml::table* table = element.as_table();
    if (table == nullptr) {
      check.Add(LineOf(element.source()),
                "each drive must be a table, not " + TypeWords(element.type()));
      continue;
    }
    ReadDrive(check, *table, inventory.drives.emplace_back());
  }
}

void CheckNames(Checker& check, const std::vector<FleetDrive>& drives) {
  // Letter case aside: record files that differ only by it collide where the records are
  // copied to (a case-blind file system, a clone of their repository).
  std::map<std::string, const FleetDrive*> seen;
  for (const FleetDrive& drive : drives) {
    if (drive.name.empty()) continue;
    std::string folded = drive.name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    const auto [at, fresh] = seen.emplace(folded, &drive);
    if (fresh) continue;
    check.Add(drive.name_line, "drive name '" + drive.name + "' is taken (by '" + at->second->name +
                                   "' at line " + std::to_string(at->second->name_line) + ")");
  }
}

}  // namespace

std::string WhyDriveNameUnfit(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name.size() > kMaxDriveNameChars) {
    return "is longer than " + std::to_string(kMaxDriveNameChars) + " characters";
  }
  const auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (!alnum(name.front())) return "must begin with a letter or a digit";
  for (const char c : name) {
    if (!alnum(c) && c != '-' && c != '_' && c != '.') {
      return "holds a character other than letters, digits, '-', '_' and '.'";
    }
  }
  return {};
}

std::vector<InventoryError> SharedPortErrors(const std::vector<FleetDrive>& drives,
                                             const std::vector<std::string>& port_of) {
  std::vector<InventoryError> errors;
  std::map<std::string, std::vector<std::size_t>> by_port;
  for (std::size_t i = 0; i < drives.size() && i < port_of.size(); ++i) {
    if (!port_of[i].empty()) by_port[port_of[i]].push_back(i);
  }
  for (const auto& [port, members] : by_port) {
    if (members.size() < 2) continue;
    for (std::size_t m = 0; m < members.size(); ++m) {
      const FleetDrive& drive = drives[members[m]];
      const FleetDrive& other = drives[members[m == 0 ? 1 : 0]];
      if (drive.axis.empty()) {
        errors.push_back({drive.port_line, "drive '" + drive.name + "' shares " + drive.port +
                                               " with '" + other.name + "' (line " +
                                               std::to_string(other.line) +
                                               ") but has no axis: drives on one line need one"});
        continue;
      }
      for (std::size_t before = 0; before < m; ++before) {
        const FleetDrive& earlier = drives[members[before]];
        if (earlier.axis != drive.axis) continue;
        errors.push_back({drive.port_line, "drive '" + drive.name + "' has axis '" + drive.axis +
                                               "' on " + drive.port + " as '" + earlier.name +
                                               "' (line " + std::to_string(earlier.line) +
                                               ") has"});
        break;
      }
    }
  }
  SortByLine(errors);
  return errors;
}

void SortByLine(std::vector<InventoryError>& errors) {
  std::stable_sort(
      errors.begin(), errors.end(),
      [](const InventoryError& a, const InventoryError& b) { return a.line < b.line; });
}

InventoryCheck ReadInventory(std::string_view text, const std::string& path) {
  InventoryCheck result;
  Checker check(result.errors);
  toml::table top;
  try {
    top = toml::parse(text, std::string_view(path));
  } catch (const toml::parse_error& error) {
    check.Add(LineOf(error.source()), std::string(error.description()));
    return result;
  }
  Inventory& inventory = result.inventory;
  check.KnownKeys(top, kTopKeys, "");
  if (const std::string* records = check.String(top, "records", 0, true)) {
    if (records->empty()) {
      check.Add(LineOf(top.get("records")->source()), "'records' is empty");
    } else {
      inventory.records = FromInventory(path, *records);
    }
  }
  int metrics_line = 0;
  if (const std::string* metrics = check.String(top, "metrics", 0, false, &metrics_line)) {
    const std::string_view name = *metrics;
    if (name.size() <= kMetricsSuffix.size() ||
        name.substr(name.size() - kMetricsSuffix.size()) != kMetricsSuffix) {
      check.Add(metrics_line,
                "metrics '" + *metrics + "' must end in .prom: node_exporter reads no other files");
    } else {
      inventory.metrics = FromInventory(path, *metrics);
    }
  }
  inventory.git = check.Boolean(top, "git", false);
  ReadDrives(check, top, inventory);
  CheckNames(check, inventory.drives);
  std::vector<std::string> ports;
  for (const FleetDrive& drive : inventory.drives) ports.push_back(drive.port);
  for (InventoryError& error : SharedPortErrors(inventory.drives, ports)) {
    result.errors.push_back(std::move(error));
  }
  SortByLine(result.errors);
  return result;
}

}  // namespace korax
