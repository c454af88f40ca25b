// A fleet command run from start to exit status: the answer watch put between the platform's
// port and waiter and the program, the program's state made over them, the command the
// options name, and the one line on the standard error for whatever failed.
#pragma once

#include "korax.hpp"
#include "platform/command_io.hpp"
#include "term/options.hpp"

namespace korax {

// Returns the command's exit status. An ending signal (ProgramExit) goes through to the
// caller, with everything the command held given back on the way.
int RunCommand(const Options& options, const Platform& platform, CommandIo& io);

}  // namespace korax
