// Record and backup names in a fleet's records directory.
#include "fleet/fleet_files.hpp"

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

}  // namespace korax
