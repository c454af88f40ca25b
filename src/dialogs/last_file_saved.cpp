// "Last file saved to " with the file's absolute path, kept on its row.
#include "dialogs/last_file_saved.hpp"

#include <algorithm>
#include <filesystem>

#include "records/dos_name.hpp"
#include "text/cp437.hpp"

namespace korax {

namespace {

constexpr std::string_view kLastFileSaved = "Last file saved to ";
constexpr std::size_t kEllipsis = 3;  // "..."

}  // namespace

void ShowLastFileSaved(Korax& k, const std::string& path) {
  k.screen.WriteText(kLastFileSaved);
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
  // The path may use the rest of the row, short of its last column, so the report never wraps
  // onto the row below it; a longer one keeps its end, the file's name. Shown and cut in PC
  // characters, one for each character of the Linux path.
  const int left = kScreenColumns - k.screen.CursorColumn();
  const std::size_t room = static_cast<std::size_t>(std::max(left, 0));
  std::string absolute = Cp437FromLinux(AbsolutePath(path));
  if (absolute.size() > room) {
    absolute = room <= kEllipsis ? std::string()
                                 : "..." + absolute.substr(absolute.size() - (room - kEllipsis));
  }
  k.screen.WriteText(absolute);
}

}  // namespace korax
