// Start-up: the title screen, the port and bit-rate questions, the terminal screen, and the
// terminal loop.
#pragma once

#include "korax.hpp"

namespace korax {

// Runs once and goes on into the terminal loop; leaves only by ProgramExit.
[[noreturn]] void StartUp(Korax& k);

// The steps after the title screen, up to the terminal loop's first pass.
void AskPortAndDrawScreen(Korax& k);

}  // namespace korax
