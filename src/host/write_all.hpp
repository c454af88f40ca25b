// Writing a whole buffer to a descriptor, the one loop for every writer of the host side.
#pragma once

#include <cstddef>

namespace korax {

// Writes all `size` bytes through short writes and interrupted calls; false as soon as the
// descriptor takes nothing (an error, or a non-blocking one that is full). Only write(2) is
// called, so a signal handler may use it.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace korax
