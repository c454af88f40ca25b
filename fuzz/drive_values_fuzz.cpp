// Fuzz target for telk-sim's values loader: arbitrary text as a values file over the drive's
// defaults, and the command parser over every line of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sim/drive_command.hpp"
#include "sim/drive_values.hpp"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "drive_values: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korax::sim;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DriveValues values = DriveValues::Defaults();
  const ValuesLoadResult result = LoadDriveValues(text, values);

  int lines = text.empty() ? 0 : 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (result.applied < 0 || result.refused < 0 || result.applied + result.refused > lines) {
    Fail("more lines counted than there are");
  }
  if ((result.refused == 0) != (result.first_refused_line == 0)) Fail("refusals and line disagree");
  if (result.first_refused_line < 0 || result.first_refused_line > lines) Fail("line out of range");
  // Whatever the file said, every value still fits the tool's slot with its CR.
  for (const std::string& v : values.parameters) {
    if (v.size() > kMaxValueLength) Fail("parameter too long");
  }
  for (const std::string& v : values.table) {
    if (v.size() > kMaxValueLength) Fail("table entry too long");
  }
  for (const std::string& v : values.status) {
    if (v.size() > 16) Fail("status answer wider than any drive gives");
  }

  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const DriveCommand command = ParseCommand(text.substr(start, end - start));
    if (command.kind == CommandKind::kReadParameter ||
        command.kind == CommandKind::kWriteParameter) {
      if (command.number < 0 || command.number >= kDriveParameters) Fail("parameter out of range");
    }
    start = end + 1;
  }
  return 0;
}
