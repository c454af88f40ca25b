// DOS names to Linux paths: drive letters, backslashes, PC letters as UTF-8, and the case-blind
// find of DOS.
#include "records/dos_name.hpp"

#include <filesystem>
#include <optional>

#include "text/cp437.hpp"

namespace korax {

namespace fs = std::filesystem;

namespace {

// The entry of `dir` that `pc_name` (PC characters) names whatever the case, as its name on
// disk; the first in byte order when several do, so the choice does not hang on the order the
// directory lists them in. `except` is never taken (the name that exists as typed).
std::optional<std::string> CaseBlindEntry(const fs::path& dir, std::string_view pc_name,
                                          std::string_view except = {}) {
  std::error_code error;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, error);
  if (error) return std::nullopt;
  std::optional<std::string> found;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    if (name == except || !Cp437NameMatches(pc_name, name)) continue;
    if (!found || name < *found) found = std::move(name);
  }
  return found;
}

bool Exists(const fs::path& dir, const std::string& name) {
  std::error_code error;
  return fs::exists(fs::symlink_status(dir.empty() ? fs::path(name) : dir / name, error));
}

// The entry of `dir` that the typed `component` (PC characters) names in any letter case, as
// its name on disk, never converted back, so a name read from the disk reaches the same file;
// the component as typed, its letters in UTF-8, when there is none (a file about to be created).
std::string FindComponent(const fs::path& dir, const std::string& component) {
  const std::string typed = LinuxFromCp437(component);
  if (Exists(dir, typed)) return typed;
  return CaseBlindEntry(dir, component).value_or(typed);
}

}  // namespace

std::string DosPath(const Disk& disk, std::string_view name) {
  const std::size_t zero = name.find('\0');
  if (zero != std::string_view::npos) name = name.substr(0, zero);

  fs::path path;
  // A name with a drive letter stays on its drive: every drive's current directory is its root
  // (nothing here changes directory within a drive), so a leading separator changes nothing and
  // ".." stops at the drive's directory, as it stops at the root on the PC. A name without one
  // is a path from the working directory, as the PC took it from its current directory: ".."
  // climbs above it and a leading separator starts at the root.
  const bool on_drive = DriveIndex(name) >= 0;
  if (on_drive) {
    path = disk.drive_directories[static_cast<std::size_t>(DriveIndex(name))];
    name.remove_prefix(2);
  } else if (!name.empty() && IsDosSeparator(name.front())) {
    path = "/";
  }
  int depth = 0;  // components descended into since the start
  std::string component;
  auto take = [&]() {
    if (component.empty() || component == ".") {
      // nothing: the same directory
    } else if (component == "..") {
      if (depth > 0) {
        path = path.parent_path();
        --depth;
      } else if (!on_drive && path != "/") {
        path /= "..";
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

std::string FindLinuxPath(const std::string& given) {
  fs::path path = given.starts_with('/') ? fs::path("/") : fs::path();
  bool exists = true;    // every component so far exists
  bool changed = false;  // one of them was found in another case
  std::size_t start = 0;
  while (start <= given.size()) {
    std::size_t end = given.find('/', start);
    if (end == std::string::npos) end = given.size();
    std::string component = given.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (exists && component != "." && component != ".." && !Exists(path, component)) {
      const std::optional<std::string> entry = CaseBlindEntry(path, Cp437FromLinux(component));
      exists = entry.has_value();
      if (entry) {
        component = *entry;
        changed = true;
      }
    }
    path = path.empty() ? fs::path(component) : path / component;
  }
  // Where nothing was found in another case the path stays as it was given.
  return changed ? path.string() : given;
}

std::string CaseTwinOf(const std::string& path) {
  const fs::path file(path);
  const std::string name = file.filename().string();
  if (name.empty() || name == "." || name == "..") return {};
  return CaseBlindEntry(file.parent_path(), Cp437FromLinux(name), name).value_or("");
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
  std::string normal = absolute.lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();  // "dir/." is "dir"
  return normal;
}

std::string DirectoryOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace korax
