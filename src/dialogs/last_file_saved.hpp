// The report behind a save: "Last file saved to " and the file's absolute path.
#pragma once

#include <string>

#include "korax.hpp"

namespace korax {

// Writes the report at the cursor in the current colours, the absolute form of `path` (the
// typed name as the save found it) in PC characters; the text alone when no file is there.
void ShowLastFileSaved(Korax& k, const std::string& path);

}  // namespace korax
