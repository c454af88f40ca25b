// One poll() over the terminal, the serial devices and the signal pipe, with the earliest
// deadline that matters as its timeout.
#include "host/poll_waiter.hpp"

#include <poll.h>

#include <array>
#include <limits>

#include "host/signals.hpp"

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
  auto watch = [&](int fd, short events) {
    if (fd < 0 || events == 0 || count >= fds.size()) return;
    fds[count++] = pollfd{fd, events, 0};
  };
  watch(SignalWakeFd(), POLLIN);
  if (terminal_.input_fd) watch(terminal_.input_fd(), POLLIN);
  for (int port = 0; port < static_cast<int>(kSerialPorts); ++port) {
    const PortWakeup w = port_.Wakeup(port, now);
    watch(w.fd, w.events);
    consider(w.at_ns);
  }

  const int timeout = TimeoutMs(deadline, now);
  if (timeout != 0) poll(fds.data(), count, timeout);  // EINTR simply returns
  // Take in what arrived now, so the port does not report the same descriptor ready again.
  port_.Service();
  ThrowIfSignalled();
}

}  // namespace korax
