// Typed DOS file names on Linux: a drive letter picks a directory, backslashes separate, and an
// existing file or directory is found whatever the case of its name.
#pragma once

#include <string>
#include <string_view>

#include "korax.hpp"

namespace korax {

// The Linux path for a typed name. "A:" maps to k.drive_directories[0] (empty: the current
// directory); each component that exists in any letter case is taken with its case on disk,
// a component that does not exist is kept as typed. A name stops at its first zero byte.
std::string DosPath(const Korax& k, std::string_view name);

// The absolute form of a path, for reports.
std::string AbsolutePath(const std::string& path);

}  // namespace korax
