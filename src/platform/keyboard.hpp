// The keyboard as the program sees it: PC key bytes, extended keys as 0 and the scan code.
#pragma once

#include <cstdint>

namespace korax {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key byte is queued. Does not wait.
  virtual bool KeyWaiting() = 0;
  // Takes the next queued key byte; only called after KeyWaiting() was true.
  virtual std::uint8_t TakeKey() = 0;
  // True once for each Ctrl-Break, even when other keys are queued ahead of it.
  virtual bool TakeBreak() = 0;
};

}  // namespace korax
