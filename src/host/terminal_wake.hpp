// What the waiter's sleep watches on the terminal side: the front end is one of these.
#pragma once

#include <cstdint>
#include <optional>

namespace korax {

class TerminalWake {
 public:
  virtual ~TerminalWake() = default;
  // For poll(): readable when a key arrives; -1 with nothing to watch.
  virtual int input_fd() const = 0;
  // CLOCK_MONOTONIC time at which the terminal side must be looked at again however quiet its
  // input is (a lone ESC to settle, a held-back frame to show); nothing when it need not be.
  virtual std::optional<std::int64_t> next_deadline_ns() const = 0;
  // What the waiter's poll found on input_fd() (its revents; 0 for nothing), so the terminal
  // is read only when it has something.
  virtual void NoteInputPolled(short revents) = 0;
};

}  // namespace korax
