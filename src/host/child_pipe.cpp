// A child's pipe, read as it comes.
#include "host/child_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korax {

ChildPipe::ChildPipe() {
  if (pipe2(ends_.data(), O_CLOEXEC) != 0) ends_ = {-1, -1};
}

ChildPipe::~ChildPipe() {
  CloseRead();
  CloseWrite();
}

void ChildPipe::CloseRead() {
  if (ends_[0] >= 0) close(ends_[0]);
  ends_[0] = -1;
}

void ChildPipe::CloseWrite() {
  if (ends_[1] >= 0) close(ends_[1]);
  ends_[1] = -1;
}

bool ChildPipe::Drain(std::string& into, std::size_t limit) {
  std::array<char, 4096> block{};
  const ssize_t n = read(ends_[0], block.data(), block.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    CloseRead();
    return false;
  }
  const std::size_t room = limit > into.size() ? limit - into.size() : 0;
  into.append(block.data(), std::min(room, static_cast<std::size_t>(n)));
  return true;
}

}  // namespace korax
