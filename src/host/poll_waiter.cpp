// One poll() over the terminal, the serial devices and the signal pipe, with the earliest
// deadline that matters as its timeout.
#include "host/poll_waiter.hpp"

#include <poll.h>

#include <array>
#include <limits>

#include "host/signals.hpp"
#include "host/terminal_frontend.hpp"

namespace korax {

int PollWaiter::TimeoutMs(std::optional<std::int64_t> deadline_ns, std::int64_t now_ns) {
  if (!deadline_ns) return -1;
  const std::int64_t left = *deadline_ns - now_ns;
  if (left <= 0) return 0;
  const std::int64_t ms = (left + 999'999) / 1'000'000;
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                              : static_cast<int>(ms);
}

void PollWaiter::Wait(std::optional<std::uint32_t> wake_tick) { Sleep(wake_tick, std::nullopt); }

void PollWaiter::WaitForLine(std::optional<std::uint32_t> wake_tick) {
  Sleep(wake_tick, MonotonicNowNs() + 100'000'000);
}

void PollWaiter::Sleep(std::optional<std::uint32_t> wake_tick,
                       std::optional<std::int64_t> limit_ns) {
  ThrowIfSignalled();
  const std::int64_t now = MonotonicNowNs();
  std::optional<std::int64_t> deadline = limit_ns;
  auto consider = [&deadline](std::optional<std::int64_t> t) {
    if (t && (!deadline || *t < *deadline)) deadline = t;
  };
  if (wake_tick) consider(clock_.TickTimeNs(*wake_tick));
  if (terminal_.deadline_ns) consider(terminal_.deadline_ns());

  std::array<pollfd, 2 + kSerialPorts> fds{};
  std::size_t count = 0;
  // Where each descriptor went in fds, or -1 when it is not polled.
  auto watch = [&](int fd, short events) -> int {
    if (fd < 0 || events == 0 || count >= fds.size()) return -1;
    fds[count] = pollfd{fd, events, 0};
    return static_cast<int>(count++);
  };
  watch(SignalWakeFd(), POLLIN);
  const int input = terminal_.input_fd ? watch(terminal_.input_fd(), POLLIN) : -1;
  std::array<int, kSerialPorts> line{};
  for (int port = 0; port < static_cast<int>(kSerialPorts); ++port) {
    const PortWakeup w = port_.Wakeup(port, now);
    line[static_cast<std::size_t>(port)] = watch(w.fd, w.events);
    consider(w.at_ns);
  }

  const int timeout = TimeoutMs(deadline, now);
  // A deadline already due polls nothing: then the ports are read as they are.
  const bool polled = timeout != 0 && poll(fds.data(), count, timeout) >= 0;  // EINTR: returns
  // Tell the port and the terminal what the poll saw, so they read only what is readable now
  // and need not look again for a while; the port also takes in what arrived, so it does not
  // report the same descriptor ready again.
  if (polled && input >= 0) {
    const pollfd& p = fds[static_cast<std::size_t>(input)];
    TerminalFrontend::NoteInputPolled(p.fd, p.revents);
  }
  if (!polled) {
    port_.Service();
  } else {
    for (int port = 0; port < static_cast<int>(kSerialPorts); ++port) {
      const int at = line[static_cast<std::size_t>(port)];
      const pollfd none{};
      const pollfd& p = at >= 0 ? fds[static_cast<std::size_t>(at)] : none;
      port_.NotePolled(port, p.events, p.revents);
    }
  }
  ThrowIfSignalled();
}

}  // namespace korax
