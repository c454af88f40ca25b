// The report behind a save: "Last file saved to " and the file's absolute path.
#pragma once

#include <string_view>

#include "korax.hpp"

namespace korax {

// Writes the report at the cursor in the current colours, the path in PC characters; the text
// alone when the file is not found.
void ShowLastFileSaved(Korax& k, std::string_view name);

}  // namespace korax
