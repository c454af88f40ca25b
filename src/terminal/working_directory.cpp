// Reading and shortening the current directory.
#include "terminal/working_directory.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "text/cp437.hpp"

namespace korax {

void ShortenDirectory(std::string_view path, std::span<char> out) {
  if (out.empty()) return;
  const std::size_t room = out.size() - 1;
  if (path.empty()) path = "?";
  std::size_t at = 0;
  if (path.size() > room) {
    constexpr std::string_view kEllipsis = "...";
    for (char c : kEllipsis) {
      if (at < room) out[at++] = c;
    }
    path = path.substr(path.size() - (room - at));
  }
  for (char c : path) {
    if (at >= room) break;
    out[at++] = c;
  }
  out[at] = '\0';
}

void ReadWorkingDirectory(Korax& k) {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  // In PC characters, so the limit counts the characters shown, not the bytes of UTF-8.
  const std::string text = error ? std::string() : Cp437FromLinux(current.string());
  ShortenDirectory(text, k.WorkingDirectory);
}

}  // namespace korax
