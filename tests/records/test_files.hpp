// A temporary directory as drive A: for the record-file tests, with whole-file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "korax.hpp"

namespace korax::testing {

class TempDrive {
 public:
  explicit TempDrive(Korax& k) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korax-rec-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    k.disk.drive_directories[0] = path_.string();
  }
  ~TempDrive() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  // Every name in the directory (temporary files included).
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

// "a\nb\n" as it stands on disk: "a\r\nb\r\n".
inline std::string Dos(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A table of a few values, numbered as parameters are, whose record body is a line "#nn=value"
// for each: the small bodies the record-file tests save.
class SmallTable {
 public:
  SmallTable(std::initializer_list<std::string_view> values)
      : kind_{"value",     "values",    "PRM", static_cast<int>(values.size()),
              Work::kNone, Work::kNone, "#",   false,
              "",          {}},
        table(kind_) {
    std::size_t n = 0;
    for (const std::string_view value : values) {
      ValueText& slot = table[n++];
      std::copy(value.begin(), value.end(), slot.begin());
      slot[value.size()] = kCr;
    }
  }
  SmallTable(const SmallTable&) = delete;
  SmallTable& operator=(const SmallTable&) = delete;

 private:
  ValueKind kind_;

 public:
  ValueTable table;
};

}  // namespace korax::testing
