// Told what a wait brought in on a serial line before the program takes it, so that an answer
// can be shown as soon as it is in.
#pragma once

#include <cstdint>
#include <span>

namespace korax {

class LineArrival {
 public:
  // The waiter is about to sleep: what an arrival will need can be made ready now.
  virtual void BeforeWait() = 0;
  // `queued`: the port's received bytes that the program has not taken yet, oldest first (the
  // queue's first unbroken run). `input_too`: the same wait found the terminal or a signal
  // ready as well (a key, a resize, a signal), which the program sees first.
  virtual void LineArrived(int port, std::span<const std::uint8_t> queued, bool input_too) = 0;

 protected:
  ~LineArrival() = default;
};

}  // namespace korax
