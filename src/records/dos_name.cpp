// DOS names to Linux paths: drive letters, backslashes, PC letters as UTF-8, and the case-blind
// find of DOS.
#include "records/dos_name.hpp"

#include <filesystem>

#include "term/cp437.hpp"

namespace korax {

namespace fs = std::filesystem;

namespace {

// The entry of `dir` that the typed `component` (PC characters) names in any letter case, as
// its name on disk, never converted back, so a name read from the disk reaches the same file;
// the component as typed, its letters in UTF-8, when there is none (a file about to be created).
std::string FindComponent(const fs::path& dir, const std::string& component) {
  const std::string typed = LinuxFromCp437(component);
  std::error_code error;
  const fs::path exact = dir.empty() ? fs::path(typed) : dir / typed;
  if (fs::exists(fs::symlink_status(exact, error))) return typed;
  const fs::path where = dir.empty() ? fs::path(".") : dir;
  fs::directory_iterator it(where, error);
  if (error) return typed;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (Cp437NameMatches(component, name)) return name;
  }
  return typed;
}

}  // namespace

std::string DosPath(const Korax& k, std::string_view name) {
  const std::size_t zero = name.find('\0');
  if (zero != std::string_view::npos) name = name.substr(0, zero);

  fs::path path;
  if (const int drive = DriveIndex(name); drive >= 0) {
    path = k.drive_directories[static_cast<std::size_t>(drive)];
    name.remove_prefix(2);
  }
  // A name stays on its drive. Every drive's current directory is its root (nothing here
  // changes directory within a drive), so a leading separator changes nothing, and ".." stops
  // at the drive's directory as it stops at the root on the PC.
  int depth = 0;
  std::string component;
  auto take = [&]() {
    if (component.empty() || component == ".") {
      // nothing: the same directory
    } else if (component == "..") {
      if (depth > 0) {
        path = path.parent_path();
        --depth;
      }
    } else {
      path = path.empty() ? fs::path(FindComponent(path, component))
                          : path / FindComponent(path, component);
      ++depth;
    }
    component.clear();
  };
  for (const char c : name) {
    if (IsDosSeparator(c)) {
      take();
    } else {
      component.push_back(c);
    }
  }
  take();
  return path.string();
}

int DriveIndex(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return -1;
  const char letter = name[0];
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

std::size_t NamePartStart(std::string_view name) {
  std::size_t start = DriveIndex(name) >= 0 ? 2 : 0;
  for (std::size_t i = start; i < name.size(); ++i) {
    if (IsDosSeparator(name[i])) start = i + 1;
  }
  return start;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  return absolute.lexically_normal().string();
}

std::string DirectoryOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace korax
