// A fleet command run from start to exit status: the answer watch put between the platform's
// port and waiter and the command, the line and the disk made over them, the command the
// options name, and the one line on the standard error for whatever failed.
#pragma once

#include "app/options.hpp"
#include "platform/command_io.hpp"
#include "platform/file_system.hpp"
#include "platform/serial_port.hpp"
#include "platform/tick_clock.hpp"
#include "platform/waiter.hpp"

namespace korax {

// The services a command runs on: no screen, no keyboard, no printer.
struct CommandPlatform {
  SerialPort& port;
  TickClock& clock;
  Waiter& waiter;
  FileSystem& files;
};

// Returns the command's exit status: the one boundary of a command's run, where its failure
// and any fault of the program's own become one line on the standard error. An ending signal
// (ProgramExit) and memory that runs out go through to the caller, with everything the command
// held given back on the way.
int RunCommand(const Options& options, const CommandPlatform& platform, CommandIo& io);

}  // namespace korax
