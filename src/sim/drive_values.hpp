// The values a simulated drive holds (parameters, data table, status answers), its built-in
// defaults, and the loader that takes them from a parameter-record or data-table file.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korax::sim {

inline constexpr int kDriveParameters = 64;
inline constexpr int kDriveTableEntries = 48;
inline constexpr int kStatusItems = 15;
// The parameter that holds the drive's axis name: what it answers to on a bus.
inline constexpr int kAxisNameParameter = 33;
// A drive value fits the tool's 12-byte slot with its CR.
inline constexpr std::size_t kMaxValueLength = 11;

// The status queries in the order the status page asks them; `DriveValues::status` follows it.
inline constexpr std::array<std::string_view, kStatusItems> kStatusQueries = {
    "!inst", "!oust", "!stat", "!alst", "!ismi", "!onmi", "!ofmi", "!onmo",
    "!ofmo", "#kenc", "#kref", "#tpos", "#tvel", "#kacc", "#mode"};

// Index into kStatusQueries of a query, letters in either case; -1 when it is none of them.
int StatusIndex(std::string_view query);

struct DriveValues {
  std::array<std::string, kDriveParameters> parameters;
  std::array<std::string, kDriveTableEntries> table;
  std::array<std::string, kStatusItems> status;
  static DriveValues Defaults();
};

struct ValuesLoadResult {
  int applied = 0;             // lines that set a value
  int refused = 0;             // value lines that could not be used (bad number, too long)
  int first_refused_line = 0;  // 1-based line number of the first refused line, 0 if none
};

// Applies the value lines of `text` on top of `values`: "#nn=value" sets parameter nn,
// "#DTPT=nn" selects table entry nn for the "*DTPT=value" lines that follow, and a status
// query followed by "=value" ("!inst=0000000000010011") sets that status answer. Lines may end
// with CR LF or LF; every other line (record headers, blank lines, notes) is ignored. The last
// line that names a value wins.
ValuesLoadResult LoadDriveValues(std::string_view text, DriveValues& values);

// The most a values file may hold: a record file of many records is a few hundred KiB.
inline constexpr std::size_t kMaxValuesFileBytes = 1024 * 1024;

// Lays the values file at `path` over `values`: a regular file of at most kMaxValuesFileBytes.
// False, with a message naming the file (and the line of the first value the drive cannot
// hold), when it cannot be read or used.
bool LoadValuesFile(const std::string& path, DriveValues& values, std::string* error);

}  // namespace korax::sim
