// The message main prints on the real terminal once the screen is restored.
#pragma once

#include "korax.hpp"

namespace korax {

// Copies `text` into messages.at_exit, cut to fit and always terminated.
void KeepExitMessage(Korax& k, const char* text);

}  // namespace korax
