// Bringing the line to rest, and keeping a whole read in step with its questions.
#include "link/whole_read.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"

namespace korax {

namespace {

std::int64_t ByteNs(const Korax& k) { return 10'000'000'000LL / BitRateOf(k.line_settings); }

std::int64_t NowNs(Korax& k) { return k.os.clock.ElapsedNs(); }

// The line is being brought to rest.
using Resting = PortHint<&SerialPort::Resting>;

// Polls, with the keyboard, until `end` or until a byte is waiting; true for a byte.
bool ByteBefore(Korax& k, std::int64_t end) {
  const Deadline wake(k.idle, end);
  for (;;) {
    if (PortStatus(k) & kDataReady) return true;
    if (NowNs(k) >= end) {
      // The quiet time is over: that is news, and the caller acts on it at once. The next
      // keyboard poll must not take it for a loop that waits and sleep.
      k.idle.Progress();
      return false;
    }
    KeyWaiting(k);
  }
}

}  // namespace

bool BringLineToRest(Korax& k) {
  const Resting resting(k);
  if (k.manner.end_half_line) {
    SendByte(k, kCr);
    WaitShiftEmpty(k);
  }
  const std::int64_t quiet = kRestQuietBytes * ByteNs(k) + kDriveTurnaroundNs;
  const std::int64_t give_up = NowNs(k) + kStillSendingNs;
  for (std::int64_t quiet_since = NowNs(k);;) {
    if (!ByteBefore(k, quiet_since + quiet)) return true;
    PortReceive(k);
    quiet_since = NowNs(k);
    if (quiet_since >= give_up) return false;
  }
}

WholeRead::WholeRead(Korax& k) : k_(k) {
  k_.step = {};
  if (!BringLineToRest(k_)) OutOfStep(StepFault::kStillSending);
}

void WholeRead::Asking(int n) {
  question_ = n;
  if (PortStatus(k_) & kDataReady) OutOfStep(StepFault::kWaiting);
}

void WholeRead::Done(int answer_length) {
  const std::int64_t bytes = std::max<std::int64_t>(answer_length + 1, kRestQuietBytes);
  if (ByteBefore(k_, NowNs(k_) + bytes * ByteNs(k_) + kDriveTurnaroundNs)) {
    OutOfStep(StepFault::kAfterLast);
  }
}

void WholeRead::OutOfStep(StepFault fault) {
  if (k_.step.fault != StepFault::kNone) return;  // the first place it was seen
  k_.step = {fault, question_};
  if (k_.manner.stop_out_of_step) throw LineOutOfStep{k_.step};
}

}  // namespace korax
