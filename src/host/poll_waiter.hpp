// The waiter on Linux: sleeps in poll() on the terminal and the serial line until a key, a
// byte, a transmitter change or a deadline, and never spins.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "host/monotonic_clock.hpp"
#include "host/terminal_wake.hpp"
#include "host/termios_serial_port.hpp"
#include "platform/waiter.hpp"

namespace korax {

class LineLog;

class PollWaiter : public Waiter {
 public:
  // Watches the port's devices, the terminal side when there is one, and the line log's next
  // quiet entry end when there is a log.
  PollWaiter(MonotonicClock& clock, TermiosSerialPort& port, TerminalWake* terminal = nullptr,
             const LineLog* log = nullptr)
      : clock_(clock), port_(port), terminal_(terminal), log_(log) {}
  ~PollWaiter() override;
  PollWaiter(const PollWaiter&) = delete;
  PollWaiter& operator=(const PollWaiter&) = delete;

  // Returns after the first thing that can matter, or at once when a terminating signal is
  // pending (then it throws ProgramExit).
  void Wait(std::optional<std::uint32_t> wake_tick) override;
  // With a key already queued: the same, but never longer than a tenth of a second, so a poll
  // that was really waiting for that key cannot stall.
  void WaitForLine(std::optional<std::uint32_t> wake_tick) override;

  // The poll() timeout in milliseconds for a deadline: -1 without one, rounded up so the
  // sleep never ends before it.
  static int TimeoutMs(std::optional<std::int64_t> deadline_ns, std::int64_t now_ns);

 private:
  // One watched descriptor of the kept epoll set: the signals' descriptor, the terminal, each port.
  struct Watched {
    int fd = -1;
    std::uint32_t events = 0;
    std::uint32_t opening = 0;
  };
  static constexpr std::size_t kSignalSlot = 0;
  static constexpr std::size_t kTerminalSlot = 1;
  static constexpr std::size_t kFirstPortSlot = 2;
  static constexpr std::size_t kSlots = kFirstPortSlot + kSerialPorts;

  void Sleep(std::optional<std::uint32_t> wake_tick, std::optional<std::int64_t> limit_ns);
  // Brings a slot of the set to `fd` and `events` (none: not watched); false when the set
  // could not take it, and then this wait polls instead.
  bool Watch(std::size_t slot, int fd, short events, std::uint32_t opening);
  // Sleeps until a watched descriptor is ready or timeout_ms; false when it could not wait.
  bool WaitForSlots(const std::array<Watched, kSlots>& want, int timeout_ms,
                    std::array<short, kSlots>& revents);

  int epoll_fd_ = -1;
  bool epoll_failed_ = false;
  std::array<Watched, kSlots> watched_{};
  MonotonicClock& clock_;
  TermiosSerialPort& port_;
  TerminalWake* terminal_;
  const LineLog* log_;
};

}  // namespace korax
