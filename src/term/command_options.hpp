// The fleet commands' command line (korax backup FILE SERIAL and the others): which command, its
// arguments, and the options only the commands take. Options may stand before the command's
// name, between its arguments and behind them.
#pragma once

#include <span>
#include <string_view>

#include "term/options.hpp"

namespace korax {

// The longest axis name: a drive keeps its own as a parameter's value.
inline constexpr std::size_t kMaxAxisName = 11;

// An axis name as the drive takes it ahead of a colon: 1 to 11 printable characters, no colon
// (it would end the name) and no blank.
bool IsAxisName(std::string_view name);

// Whether the arguments name a command: the first argument that is neither an option nor an
// option's value is one of the commands' names (backup, restore, diff, table, status, send,
// records, monitor, fleet).
bool NamesACommand(std::span<const char* const> args);

// Reads a command line that names a command over `o`, which holds what the environment gave.
// kCommand with o.command filled in, or kHelp, kVersion, kError as for the program itself.
Options ParseCommandLine(std::span<const char* const> args, Options o);

}  // namespace korax
