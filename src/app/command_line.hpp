// The fleet commands' command line (korax backup FILE SERIAL and the others): which command, its
// arguments, and the options only the commands take. Options may stand before the command's
// name, between its arguments and behind them.
#pragma once

#include <span>
#include <string_view>

#include "app/options.hpp"
#include "link/drive_line.hpp"

namespace korax {

struct ParsedOptions;

// Whether the arguments name a command: the first argument that is neither an option nor an
// option's value is one of the commands' names (backup, restore, diff, table, status, send,
// records, monitor, fleet).
bool NamesACommand(std::span<const char* const> args);

// Reads a command line that names a command over `parsed`, which holds what the environment
// gave. kCommand with the command filled in, or kHelp, kVersion, kError as for the program
// itself.
Options ParseCommandLine(std::span<const char* const> args, ParsedOptions parsed);

}  // namespace korax
