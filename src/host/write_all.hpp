// Writing a whole buffer to a descriptor, the one loop for every writer of the host side.
#pragma once

#include <cstddef>
#include <string_view>

#include "term/byte_sink.hpp"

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

// A terminal's output descriptor as a byte sink: every write whole, waiting while the terminal
// is full (bytes to a terminal that is gone are dropped).
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override {
    WriteAll(fd_, bytes.data(), bytes.size(), WhenFull::kWait);
  }

 private:
  int fd_;
};

}  // namespace korax
