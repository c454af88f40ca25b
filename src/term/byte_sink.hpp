// Where a terminal's bytes go: the real terminal, or a test's buffer.
#pragma once

#include <string_view>

namespace korax {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all of `bytes`, in order, before it returns.
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace korax
