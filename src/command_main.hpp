// A fleet command run on the real services without a terminal: the serial line, the clock,
// the sleeping wait without a terminal side, the file system, the line log and the simulated
// drive when they are asked for, and the signals that end it with nothing half-written.
#pragma once

#include "app/options.hpp"

namespace korax {

// Returns the exit status.
int RunCommandLine(const Options& options);

}  // namespace korax
