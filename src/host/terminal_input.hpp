// The keyboard on Linux: the terminal's bytes read without blocking, decoded to PC key bytes
// and Ctrl-Break notices.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.hpp"
#include "term/key_decoder.hpp"

namespace korax {

class TerminalInput : public Keyboard {
 public:
  // Once a waiter reports its polls of input_fd(), the terminal is read when a poll found it
  // readable, and otherwise at most this often: a loop busy without sleeping still notices
  // Ctrl-C within this time, and a poll of the keys costs no system call in between.
  static constexpr std::int64_t kInputLookIntervalNs = 2'000'000;

  // `fd` is read without blocking (a terminal in raw mode, or any input's bytes); `clock_ns`
  // gives CLOCK_MONOTONIC or a test's time.
  TerminalInput(int fd, std::int64_t (*clock_ns)()) : fd_(fd), clock_ns_(clock_ns) {}

  // How the terminal's keys are spelt where terminals differ (see KeyDialect).
  void set_dialect(KeyDialect dialect) { decoder_.set_dialect(dialect); }
  // Bytes that came before the input was read here: keys typed during the graphics probe.
  void Feed(std::string_view bytes);

  // For poll(): readable when a key arrives; -1 once the input has ended.
  int input_fd() const { return open_ ? fd_ : -1; }
  // Whether the input has ended: its end of file, a read error (EIO from a terminal whose window
  // was closed), a hang-up.
  bool ended() const { return !open_; }
  // When a lone ESC settles into the Esc key; nothing when no key is pending.
  std::optional<std::int64_t> deadline_ns() const { return decoder_.deadline_ns(); }
  // The waiter's poll of input_fd() found `revents` (0: nothing to read).
  void NoteInputPolled(short revents);

  bool KeyWaiting() override;
  std::uint8_t TakeKey() override;
  bool TakeBreak() override;

 private:
  void ReadInput();
  bool InputDue();

  int fd_;
  std::int64_t (*clock_ns_)();
  bool open_ = true;
  bool waiter_notes_ = false;         // a waiter has reported a poll of our input
  bool note_pending_ = false;         // a report not taken in yet
  bool note_readable_ = false;        // what that report said
  std::int64_t input_looked_ns_ = 0;  // when the input was last read or seen empty
  bool looked_for_break_ = false;     // TakeBreak just looked; its KeyWaiting need not
  KeyDecoder decoder_;
};

}  // namespace korax
