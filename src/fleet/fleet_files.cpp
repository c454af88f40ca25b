// Record and backup names in a fleet's records directory, and the directory itself.
#include "fleet/fleet_files.hpp"

#include <cstring>

namespace korax {

std::string FleetRecordName(std::string_view drive, std::string_view letters) {
  std::string name(drive);
  name += '.';
  for (const char c : letters) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return name;
}

std::string FleetBackupName(std::string_view record_file) {
  return std::string(record_file) + ".bak";
}

std::string MakeRecordsDirectory(FileSystem& files, const std::string& path) {
  // Each directory on the way, from the top down; one that a link leads to counts.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && part.back() != '/' && files.Facts(part).kind == FileKind::kMissing &&
        !files.MakeDirectory(part)) {
      const int error = files.LastError();
      // Made meanwhile by another is as good.
      if (files.Facts(part).kind == FileKind::kMissing) {
        return error != 0 ? std::strerror(error) : "it cannot be made";
      }
    }
    if (end == std::string::npos) break;
  }
  switch (files.Facts(files.ResolveLinks(path)).kind) {
    case FileKind::kDirectory:
      return {};
    case FileKind::kMissing:
      return "it cannot be made";
    default:
      return "it is not a directory";
  }
}

}  // namespace korax
