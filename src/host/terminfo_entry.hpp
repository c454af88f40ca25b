// Whether the system has a terminal description for a type, asked without keeping anything.
#pragma once

#include <string>

namespace korax {

// Asked of setupterm, whose description is freed again, rather than of newterm: a newterm that
// fails keeps the screen it began (libtinfo's "prescreen") for good. `fd` is the terminal's
// output.
bool HasTerminfoEntry(const std::string& term, int fd);

}  // namespace korax
