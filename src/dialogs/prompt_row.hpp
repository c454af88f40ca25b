// Row 24 of the tools: prompts and messages, each on a cleared row from column 1.
#pragma once

#include <string_view>

#include "korax.hpp"

namespace korax {

inline constexpr int kPromptRow = 24;

// Column 1 of row 24, clear the row, write the text in the current colours.
void PromptRow(Korax& k, std::string_view text);
// The message, then the cursor back at SavedCursor.
void FailOnPromptRow(Korax& k, std::string_view message);
void RestoreSavedCursor(Korax& k);

}  // namespace korax
