// Reading the terminal's bytes: only when a poll saw some or the look interval has passed, a
// bounded amount per look, then through the key decoder.
#include "host/terminal_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>

namespace korax {

namespace {
constexpr std::size_t kReadChunk = 1024;
constexpr int kReadsPerPoll = 8;  // a flood of input cannot hold a poll for long
}  // namespace

void TerminalInput::Feed(std::string_view bytes) {
  decoder_.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, clock_ns_());
}

void TerminalInput::NoteInputPolled(short revents) {
  note_readable_ = (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  note_pending_ = true;
}

bool TerminalInput::InputDue() {
  if (note_pending_ && input_fd() >= 0) {
    note_pending_ = false;
    waiter_notes_ = true;
    if (note_readable_) return true;
    input_looked_ns_ = clock_ns_();  // the poll looked for us just now
    return false;
  }
  // Without a waiter that reports its polls, every keyboard poll has to look itself.
  return !waiter_notes_ || clock_ns_() - input_looked_ns_ >= kInputLookIntervalNs;
}

void TerminalInput::ReadInput() {
  if (open_ && InputDue()) {
    input_looked_ns_ = clock_ns_();
    std::array<std::uint8_t, kReadChunk> buffer{};
    for (int i = 0; i < kReadsPerPoll; ++i) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
      const ssize_t n = read(fd_, buffer.data(), buffer.size());
      if (n > 0) {
        decoder_.Feed(std::span(buffer.data(), static_cast<std::size_t>(n)), clock_ns_());
        // A short read took all the terminal had: the next look is for the next keys.
        if (static_cast<std::size_t>(n) < buffer.size()) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      open_ = false;  // end of input, or the terminal hung up
      break;
    }
  }
  if (decoder_.deadline_ns()) decoder_.Tick(clock_ns_());  // a lone ESC settles
}

bool TerminalInput::KeyWaiting() {
  // A keyboard poll asks TakeBreak and then KeyWaiting: the terminal is looked at once for both.
  if (!looked_for_break_) ReadInput();
  looked_for_break_ = false;
  return decoder_.KeyWaiting();
}

std::uint8_t TerminalInput::TakeKey() {
  looked_for_break_ = false;
  return decoder_.TakeKey();
}

bool TerminalInput::TakeBreak() {
  ReadInput();
  looked_for_break_ = true;
  return decoder_.TakeBreak();
}

}  // namespace korax
