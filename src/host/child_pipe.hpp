// A pipe that a child writes into and we read from as it comes: both ends closed with it, and
// whatever is waiting taken within a limit.
#pragma once

#include <array>
#include <string>

namespace korax {

class ChildPipe {
 public:
  ChildPipe();  // ok() tells whether the pipe was made
  ~ChildPipe();
  ChildPipe(const ChildPipe&) = delete;
  ChildPipe& operator=(const ChildPipe&) = delete;

  bool ok() const { return ends_[0] >= 0; }
  int read_end() const { return ends_[0]; }  // -1 once closed
  int write_end() const { return ends_[1]; }
  void CloseRead();
  void CloseWrite();
  // Whatever is waiting, kept up to `limit` and the rest dropped; false at the pipe's end,
  // which closes the read end.
  bool Drain(std::string& into, std::size_t limit);

 private:
  std::array<int, 2> ends_{-1, -1};
};

}  // namespace korax
