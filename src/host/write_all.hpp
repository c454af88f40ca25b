// Writing a whole buffer to a descriptor, the one loop for every writer of the host side.
#pragma once

#include <cstddef>

namespace korax {

// What a write does when a non-blocking descriptor is full.
enum class WhenFull {
  kGiveUp,  // return false: the caller keeps its bytes or drops them
  kWait,    // wait for room, as a blocking write would (a terminal that reads slowly)
};

// Writes all `size` bytes through short writes and interrupted calls; false as soon as the
// descriptor takes nothing (an error, or with kGiveUp one that is full). Only write(2) and
// poll(2) are called, so a signal handler may use it.
bool WriteAll(int fd, const void* data, std::size_t size, WhenFull when_full = WhenFull::kGiveUp);

}  // namespace korax
