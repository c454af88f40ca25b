// The current directory as row 1 of the terminal screen shows it.
#pragma once

#include <span>
#include <string_view>

#include "korax.hpp"

namespace korax {

// Puts `path` into `out` as a terminated text; a path too long for it keeps its end, behind
// "...", since the end names the directory the user is in. An empty path shows as "?".
void ShortenDirectory(std::string_view path, std::span<char> out);
// Reads the current directory into WorkingDirectory in PC characters (a letter the code page
// lacks as its stand-in), "?" when it cannot be read.
void ReadWorkingDirectory(Korax& k);

}  // namespace korax
