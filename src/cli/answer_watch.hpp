// The line as the fleet commands use it: the tools wait for each answer without limit, a
// command in cron must not, so while the watch is armed an answer that is not in (its CR)
// within the limit after the last byte sent ends the command. It also counts the answers and
// the lines that pass, for the progress line and for naming the answer that did not come.
// It stands between the program and the real port and waiter, so the tools' own reads run
// unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/serial_port.hpp"
#include "platform/tick_clock.hpp"
#include "platform/waiter.hpp"

namespace korax {

// Thrown from a port status read or a wait once the limit has passed.
struct AnswerOverdue {
  int answers;  // the answers that were in by then
};

class AnswerWatch : public SerialPort, public Waiter {
 public:
  AnswerWatch(SerialPort& port, Waiter& waiter, TickClock& clock, double limit_seconds);

  // While armed, every byte sent starts the limit again, and the CR of an answer stops it.
  void Arm(bool armed);
  // Starts the counts again from 0.
  void Restart();
  int answers() const { return answers_; }        // CRs received since Restart
  int lines_sent() const { return lines_sent_; }  // CRs sent since Restart
  // Told after each count changed.
  std::function<void()> counted;

  void PortInit(int port, LineSettings settings) override { port_.PortInit(port, settings); }
  void PortSend(int port, std::uint8_t byte) override;
  std::uint16_t PortReceive(int port) override;
  std::uint16_t PortStatus(int port) override;
  const char* Problem(int port) override { return port_.Problem(port); }
  std::uint32_t Losses(int port) override { return port_.Losses(port); }
  void CollectingAnswer(int port, bool collecting) override {
    port_.CollectingAnswer(port, collecting);
  }
  void SendingLine(int port, std::size_t bytes) override { port_.SendingLine(port, bytes); }
  // What is sent and taken while the line is brought to rest is neither a question nor an
  // answer: it is not counted, and no answer is waited for.
  void Resting(int port, bool resting) override {
    resting_ = resting;
    port_.Resting(port, resting);
  }

  void Wait(std::optional<std::int64_t> wake_ns) override;
  void WaitForLine(std::optional<std::int64_t> wake_ns) override;

 private:
  // The earlier of the caller's wake-up and the tick at which the limit has passed.
  std::optional<std::int64_t> WakeBy(std::optional<std::int64_t> wake_ns) const;
  void ThrowIfOverdue();

  SerialPort& port_;
  Waiter& waiter_;
  TickClock& clock_;
  std::uint32_t limit_ticks_;
  bool armed_ = false;
  bool resting_ = false;
  std::optional<std::uint32_t> since_tick_;  // the last byte sent, while an answer is due
  int answers_ = 0;
  int lines_sent_ = 0;
};

}  // namespace korax
