// The waiter on Linux: sleeps in epoll on the terminal and the serial line until a key, a byte,
// a transmitter change or a deadline, to the nanosecond, and never spins.
#pragma once

#include <sys/epoll.h>
#include <time.h>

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
  void Wait(std::optional<std::int64_t> wake_ns) override;
  // With a key already queued: the same, but never longer than a tenth of a second, so a poll
  // that was really waiting for that key cannot stall.
  void WaitForLine(std::optional<std::int64_t> wake_ns) override;

  // The sleep's timeout for a deadline, to the nanosecond: nothing without one, zero once it is
  // due. A byte at 9600 bps is 1.04 ms: a timeout in whole milliseconds would wake the sender
  // late for the next one and leave the line idle.
  static std::optional<timespec> TimeLeft(std::optional<std::int64_t> deadline_ns,
                                          std::int64_t now_ns);

  // Sleeps as a kernel without epoll_pwait2 (before 5.11) makes it, for the tests.
  void WithoutPwait2ForTest() { pwait2_ = false; }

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

  void Sleep(std::optional<std::int64_t> wake_ns, std::optional<std::int64_t> limit_ns);
  // Brings a slot of the set to `fd` and `events` (none: not watched); false when the set
  // could not take it, and then this wait polls instead.
  bool Watch(std::size_t slot, int fd, short events, std::uint32_t opening);
  // Sleeps until a watched descriptor is ready or the timeout (null: none) has passed; false
  // when it could not wait.
  bool WaitForSlots(const std::array<Watched, kSlots>& want, const timespec* timeout,
                    std::array<short, kSlots>& revents);
  // epoll_wait with a timeout to the nanosecond; as epoll_wait, -1 with errno on a failure.
  int EpollWait(epoll_event* ready, int size, const timespec* timeout);

  int epoll_fd_ = -1;
  bool epoll_failed_ = false;
  // Until the kernel says it lacks epoll_pwait2.
  bool pwait2_ = true;
  std::array<Watched, kSlots> watched_{};
  MonotonicClock& clock_;
  TermiosSerialPort& port_;
  TerminalWake* terminal_;
  const LineLog* log_;
};

}  // namespace korax
