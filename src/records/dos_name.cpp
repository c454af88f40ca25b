// DOS names to Linux paths: drive letters, backslashes, and the case-blind find of DOS.
#include "records/dos_name.hpp"

#include <filesystem>

#include "records/serial_record.hpp"

namespace korax {

namespace fs = std::filesystem;

namespace {

// The entry of `dir` named `component` in any letter case; the component as typed when there
// is none (a file about to be created).
std::string FindComponent(const fs::path& dir, const std::string& component) {
  std::error_code error;
  const fs::path exact = dir.empty() ? fs::path(component) : dir / component;
  if (fs::exists(fs::symlink_status(exact, error))) return component;
  const fs::path where = dir.empty() ? fs::path(".") : dir;
  fs::directory_iterator it(where, error);
  if (error) return component;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (EqualIgnoringCase(name, component)) return name;
  }
  return component;
}

}  // namespace

std::string DosPath(const Korax& k, std::string_view name) {
  const std::size_t zero = name.find('\0');
  if (zero != std::string_view::npos) name = name.substr(0, zero);

  fs::path path;
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = name[0];
    const int index = (letter >= 'a' && letter <= 'z')   ? letter - 'a'
                      : (letter >= 'A' && letter <= 'Z') ? letter - 'A'
                                                         : -1;
    if (index >= 0) {
      path = k.drive_directories[static_cast<std::size_t>(index)];
      name.remove_prefix(2);
    }
  }
  bool rooted = false;
  if (!name.empty() && (name.front() == '\\' || name.front() == '/')) {
    rooted = true;
    name.remove_prefix(1);
  }
  // A leading separator is the root of the drive's directory; without a drive, the root.
  if (rooted && path.empty()) path = "/";

  std::string component;
  auto take = [&]() {
    if (component.empty()) return;
    path = path.empty() ? fs::path(FindComponent(path, component))
                        : path / FindComponent(path, component);
    component.clear();
  };
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      take();
    } else {
      component.push_back(c);
    }
  }
  take();
  return path.string();
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return path;
  return absolute.lexically_normal().string();
}

}  // namespace korax
