// The version both programs report, set once by the build from the project's version.
#pragma once

#include <string_view>

namespace korax {

// The project's version, "1.95.0".
std::string_view ProgramVersion();
// The release it belongs to, "1.95": the version without its last part.
std::string_view ProgramRelease();

}  // namespace korax
