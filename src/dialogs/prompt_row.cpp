// Row 24: prompts and messages of the tools' file dialogs.
#include "dialogs/prompt_row.hpp"

namespace korax {

void PromptRow(Korax& k, std::string_view text) {
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  k.screen.WriteText(text);
}

void RestoreSavedCursor(Korax& k) { k.screen.MoveCursor(k.SavedCursor); }

void FailOnPromptRow(Korax& k, std::string_view message) {
  PromptRow(k, message);
  RestoreSavedCursor(k);
}

}  // namespace korax
