// The title screen in graphics mode, shown once at start-up until Enter.
#pragma once

#include "korax.hpp"

namespace korax {

inline constexpr const char* kMakersNotice = "(c) 2026 The KORAX developers";

// Ends the program with status 1 and the reason on the standard output when graphics cannot
// be started; otherwise returns to the text screen after Enter.
void ShowTitleScreen(Korax& k);

}  // namespace korax
