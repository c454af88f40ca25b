// F1: the orderly end of the program.
#pragma once

#include "korax.hpp"

namespace korax {

// Leaves graphics if graph mode is on, clears the screen light grey on black, and ends the
// program with status 0.
[[noreturn]] void ExitProgram(Korax& k);

}  // namespace korax
