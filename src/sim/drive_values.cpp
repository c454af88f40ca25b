// Built-in drive values and the values-file loader.
#include "sim/drive_values.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim/drive_command.hpp"

namespace korax::sim {
namespace {

// A drive as it leaves the bench: an 8-pole motor with a 2500-line encoder, in position mode.
constexpr std::array<std::string_view, kDriveParameters> kDefaultParameters = {
    "2500",     // resolution
    "0",        //
    "8",        // pole no.
    "350",      // rated current, 0.01 A
    "300",      // current limit, % of rated
    "0",        //
    "0",        //
    "3000",     // Max. speed, rpm
    "1",        // sensing mode
    "0",        // input mode
    "0",        //
    "2",        // I/O type
    "0",        // initial mode
    "1",        // electric gear(d)
    "1",        // electric gear(n)
    "100",      // electric volum
    "0",        // electric trimmer
    "20",       // position T. const
    "10",       // velocity T. const
    "50",       // accel. Gain
    "30",       // Gain low
    "1",        // KORAX mode
    "1000",     // default speed
    "300",      // Jog speed
    "50",       // creep speed
    "100",      // accel. time, ms
    "20",       // jerk time, ms
    "9999999",  // over travel
    "10",       // In-Position Band
    "0",        // Home position
    "0",        //
    "600",      // thermal T. const
    "1500",     // PLL speed
    "1",        // axis name
    "0",        // maintenance code
};

constexpr std::array<std::string_view, kStatusItems> kDefaultStatus = {
    "0000000000010011",  // inst
    "0000000000000101",  // oust
    "0000000000100001",  // stat
    "0000000000000000",  // alst
    "0000000011111111",  // ismi
    "0000000000010011",  // onmi
    "0000000000000000",  // ofmi
    "0000000000000101",  // onmo
    "0000000000000000",  // ofmo
    "125000",            // kenc
    "125000",            // kref
    "125000",            // tpos
    "0",                 // tvel
    "0",                 // kacc
    "POSITION",          // mode
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int StatusIndex(std::string_view query) {
  for (int i = 0; i < kStatusItems; ++i) {
    const std::string_view name = kStatusQueries[i];
    if (query.size() != name.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < name.size() && same; ++j) same = Lower(query[j]) == name[j];
    if (same) return i;
  }
  return -1;
}

DriveValues DriveValues::Defaults() {
  DriveValues v;
  for (int n = 0; n < kDriveParameters; ++n) {
    // The unnamed tail of the set reads as zero on a fresh drive.
    const std::string_view text = kDefaultParameters[n].empty() ? "0" : kDefaultParameters[n];
    v.parameters[n].assign(text.begin(), text.end());
  }
  // A position table in steps of half a turn of the default encoder.
  for (int n = 0; n < kDriveTableEntries; ++n) v.table[n] = std::to_string(n * 5000);
  for (int i = 0; i < kStatusItems; ++i) {
    v.status[i].assign(kDefaultStatus[i].begin(), kDefaultStatus[i].end());
  }
  return v;
}

ValuesLoadResult LoadDriveValues(std::string_view text, DriveValues& values) {
  ValuesLoadResult result;
  int selected = -1;
  int line_number = 0;
  auto refuse = [&] {
    ++result.refused;
    if (result.first_refused_line == 0) result.first_refused_line = line_number;
  };
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // A status answer: the query, "=", the answer.
    if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
      if (const int status = StatusIndex(line.substr(0, eq)); status >= 0) {
        const std::string_view value = line.substr(eq + 1);
        if (value.size() > 16) {  // the widest answer a status query gives
          refuse();
        } else {
          values.status[status].assign(value.begin(), value.end());
          ++result.applied;
        }
        continue;
      }
    }
    if (line.empty() || (line[0] != '#' && line[0] != '*')) continue;
    const DriveCommand command = ParseBareCommand(line);
    switch (command.kind) {
      case CommandKind::kWriteParameter:
        values.parameters[command.number].assign(command.value.begin(), command.value.end());
        ++result.applied;
        break;
      case CommandKind::kSelectEntry:
        selected = command.number;
        break;
      case CommandKind::kWriteEntry:
        if (selected < 0) {
          refuse();
        } else {
          values.table[selected].assign(command.value.begin(), command.value.end());
          ++result.applied;
        }
        break;
      case CommandKind::kRefused:
        refuse();
        break;
      default:
        break;  // reads, notes and anything else carry no value
    }
  }
  return result;
}

bool LoadValuesFile(const std::string& path, DriveValues& values, std::string* error) {
  // Only a regular file: a FIFO would hold the start for ever, a device (/dev/zero) give
  // without end.
  std::error_code status_error;
  const std::filesystem::file_status status = std::filesystem::status(path, status_error);
  if (!status_error && !std::filesystem::is_regular_file(status)) {
    *error = "cannot read the values file " + path + ": not a regular file";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read the values file " + path + ": " + std::strerror(errno);
    return false;
  }
  // One byte more than a values file may hold tells one that holds more.
  std::string text(kMaxValuesFileBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (file.bad()) {
    *error = "cannot read the values file " + path + ": a read failed";
    return false;
  }
  if (text.size() > kMaxValuesFileBytes) {
    *error = "the values file " + path + " is larger than " +
             std::to_string(kMaxValuesFileBytes / 1024) + " KiB, more than a drive's values take";
    return false;
  }
  const ValuesLoadResult result = LoadDriveValues(text, values);
  if (result.refused > 0) {
    *error = path + ":" + std::to_string(result.first_refused_line) +
             ": a value that the drive cannot hold (a number out of range, more than " +
             std::to_string(kMaxValueLength) + " characters, or a table value with no " +
             "#DTPT line before it)";
    return false;
  }
  return true;
}

}  // namespace korax::sim
