// The answer limit of the fleet commands, and the counts of what passed on the line.
#include "cli/answer_watch.hpp"

#include <cmath>

#include "text/ascii.hpp"

namespace korax {

// Rounding up keeps a fraction of a tick from shortening the limit.
AnswerWatch::AnswerWatch(SerialPort& port, Waiter& waiter, TickClock& clock, double limit_seconds)
    : port_(port),
      waiter_(waiter),
      clock_(clock),
      limit_ticks_(static_cast<std::uint32_t>(std::ceil(limit_seconds * kTicksPerSecond))) {}

// Arming alone starts no limit: the old stamp is dropped, and the next byte sent sets a new one.
void AnswerWatch::Arm(bool armed) {
  armed_ = armed;
  since_tick_.reset();
}

void AnswerWatch::Restart() {
  answers_ = 0;
  lines_sent_ = 0;
}

void AnswerWatch::PortSend(int port, std::uint8_t byte) {
  port_.PortSend(port, byte);
  if (resting_) return;
  if (armed_) since_tick_ = clock_.ElapsedTicks();
  if (byte == kCr) {
    ++lines_sent_;
    if (counted) counted();
  }
}

std::uint16_t AnswerWatch::PortReceive(int port) {
  const std::uint16_t received = port_.PortReceive(port);
  if ((received & 0xFF) == kCr && !resting_) {
    since_tick_.reset();
    ++answers_;
    if (counted) counted();
  }
  return received;
}

std::uint16_t AnswerWatch::PortStatus(int port) {
  // Checked here too, so that a loop polling the status without ever waiting still ends.
  ThrowIfOverdue();
  return port_.PortStatus(port);
}

void AnswerWatch::Wait(std::optional<std::int64_t> wake_ns) {
  waiter_.Wait(WakeBy(wake_ns));
  ThrowIfOverdue();
}

void AnswerWatch::WaitForLine(std::optional<std::int64_t> wake_ns) {
  waiter_.WaitForLine(WakeBy(wake_ns));
  ThrowIfOverdue();
}

std::optional<std::int64_t> AnswerWatch::WakeBy(std::optional<std::int64_t> wake_ns) const {
  if (!armed_ || !since_tick_) return wake_ns;
  // The first tick at which more than the limit lies behind the last byte sent.
  const std::uint32_t due = *since_tick_ + limit_ticks_ + 1;
  const std::int64_t due_ns = TickStartNs(due);
  return wake_ns && *wake_ns < due_ns ? *wake_ns : due_ns;
}

void AnswerWatch::ThrowIfOverdue() {
  if (!armed_ || !since_tick_) return;
  // With a byte sent at tick 100 and a limit of 20, tick 120 still passes and 121 throws, which is
  // the tick WakeBy asks for.
  if (clock_.ElapsedTicks() - *since_tick_ > limit_ticks_) throw AnswerOverdue{answers_};
}

}  // namespace korax
