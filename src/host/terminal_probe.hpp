// Asks the terminal what it can show beyond text, and reads its answers with a time limit.
#pragma once

#include <string>

#include "term/probe_replies.hpp"

namespace korax {

// Sends the query on out_fd and reads the answers from in_fd (a terminal in raw mode) for up
// to timeout_ms. Keys typed meanwhile are appended to `typed`.
TerminalAbilities ProbeTerminal(int in_fd, int out_fd, int timeout_ms, std::string& typed);

}  // namespace korax
