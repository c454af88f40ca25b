// Bringing the line to rest, and keeping a whole read in step with its questions.
#include "link/whole_read.hpp"

#include <algorithm>

#include "link/drive_exchange.hpp"
#include "link/port.hpp"

namespace korax {

namespace {

std::int64_t ByteNs(const DriveLine& line) {
  return 10'000'000'000LL / BitRateOf(line.line_settings);
}

std::int64_t NowNs(DriveLine& line) { return line.clock.ElapsedNs(); }

// The line is being brought to rest.
using Resting = PortHint<&SerialPort::Resting>;

// Polls, with the keyboard, until `end` or until a byte is waiting; true for a byte.
bool ByteBefore(DriveLine& line, std::int64_t end) {
  const Deadline wake(line.idle, end);
  for (;;) {
    if (PortStatus(line) & kDataReady) return true;
    if (NowNs(line) >= end) {
      // The quiet time is over: that is news, and the caller acts on it at once. The next
      // keyboard poll must not take it for a loop that waits and sleep.
      line.idle.Progress();
      return false;
    }
    PollKeys(line);
  }
}

}  // namespace

bool BringLineToRest(DriveLine& line) {
  const Resting resting(line);
  if (line.manner.end_half_line) {
    SendByte(line, kCr);
    WaitShiftEmpty(line);
  }
  const std::int64_t quiet = kRestQuietBytes * ByteNs(line) + kDriveTurnaroundNs;
  const std::int64_t give_up = NowNs(line) + kStillSendingNs;
  for (std::int64_t quiet_since = NowNs(line);;) {
    if (!ByteBefore(line, quiet_since + quiet)) return true;
    PortReceive(line);
    quiet_since = NowNs(line);
    if (quiet_since >= give_up) return false;
  }
}

WholeRead::WholeRead(DriveLine& line) : line_(line) {
  line_.step = {};
  if (!BringLineToRest(line_)) OutOfStep(StepFault::kStillSending);
}

void WholeRead::Asking(int n) {
  question_ = n;
  if (PortStatus(line_) & kDataReady) OutOfStep(StepFault::kWaiting);
}

void WholeRead::Done(int answer_length) {
  if (AnswerComes(answer_length)) OutOfStep(StepFault::kAfterLast);
}

bool WholeRead::AnswerComes(int length) {
  const std::int64_t bytes = std::max<std::int64_t>(length + 1, kRestQuietBytes);
  return ByteBefore(line_, NowNs(line_) + bytes * ByteNs(line_) + kDriveTurnaroundNs);
}

void WholeRead::OutOfStep(StepFault fault) {
  if (line_.step.fault != StepFault::kNone) return;  // the first place it was seen
  line_.step = {fault, question_};
  if (line_.manner.stop_out_of_step) throw LineOutOfStep{line_.step};
}

}  // namespace korax
