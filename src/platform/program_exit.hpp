// Leaving the program: thrown by ExitProgram and the break handler, and by the platform's
// waits when an ending signal comes; caught by main, which returns the status.
#pragma once

namespace korax {

struct ProgramExit {
  int status;
};

}  // namespace korax
