// "Last file saved to " with the file's absolute path, kept on its row.
#include "records/last_file_saved.hpp"

#include <filesystem>

#include "records/dos_name.hpp"
#include "term/cp437.hpp"

namespace korax {

namespace {

constexpr std::string_view kLastFileSaved = "Last file saved to ";
// The path may use the rest of the row, short of its last column, so the report never
// wraps onto the key legend below it.
constexpr std::size_t kMaxPathChars = 80 - kLastFileSaved.size() - 1;

}  // namespace

void ShowLastFileSaved(Korax& k, std::string_view name) {
  k.screen.WriteText(kLastFileSaved);
  const std::string path = DosPath(k, name);
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
  // Shown and cut in PC characters, one for each character of the Linux path.
  std::string absolute = Cp437FromLinux(AbsolutePath(path));
  if (absolute.size() > kMaxPathChars) {
    absolute = "..." + absolute.substr(absolute.size() - (kMaxPathChars - 3));
  }
  k.screen.WriteText(absolute);
}

}  // namespace korax
