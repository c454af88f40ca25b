// Ctrl-Break: the immediate end of the program from any wait.
#pragma once

#include "korax.hpp"

namespace korax {

inline constexpr int kBreakExitStatus = 130;  // as a shell reports a program ended by Ctrl-C
inline constexpr const char* kBreakMessage = "\nControl-Break hit.\tAbort courrent program.\n";

// Writes the break message at the cursor, keeps it for main to print again on the real
// terminal, and ends the program; the screen, graphics and port are left as they are.
[[noreturn]] void BreakHandler(Korax& k);

}  // namespace korax
