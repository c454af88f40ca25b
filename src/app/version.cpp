// The version from the build (CMakeLists.txt's project version, as KORAX_VERSION).
#include "app/version.hpp"

#ifndef KORAX_VERSION
#error "KORAX_VERSION comes from the build"
#endif

namespace korax {

std::string_view ProgramVersion() { return KORAX_VERSION; }

std::string_view ProgramRelease() {
  const std::string_view version = ProgramVersion();
  return version.substr(0, version.rfind('.'));
}

}  // namespace korax
