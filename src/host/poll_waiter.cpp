// One epoll wait over the terminal, the serial devices and the signals' descriptor, with the
// earliest deadline that matters as its timeout, to the nanosecond.
#include "host/poll_waiter.hpp"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "host/line_log.hpp"
#include "host/signals.hpp"

namespace korax {

std::optional<timespec> PollWaiter::TimeLeft(std::optional<std::int64_t> deadline_ns,
                                             std::int64_t now_ns) {
  if (!deadline_ns) return std::nullopt;
  const std::int64_t left = *deadline_ns > now_ns ? *deadline_ns - now_ns : 0;
  return timespec{static_cast<time_t>(left / kNsPerSecond), static_cast<long>(left % kNsPerSecond)};
}

void PollWaiter::Wait(std::optional<std::int64_t> wake_ns) { Sleep(wake_ns, std::nullopt); }

void PollWaiter::WaitForLine(std::optional<std::int64_t> wake_ns) {
  Sleep(wake_ns, MonotonicNowNs() + 100'000'000);
}

PollWaiter::~PollWaiter() {
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

bool PollWaiter::Watch(std::size_t slot, int fd, short events, std::uint32_t opening) {
  Watched& w = watched_[slot];
  const std::uint32_t wanted = fd >= 0 ? static_cast<std::uint16_t>(events) : 0;
  const int target = wanted != 0 ? fd : -1;
  if (w.fd == target && w.events == wanted && w.opening == opening) return true;
  if (target < 0) {
    // A descriptor that was closed has left the set already; this then fails harmlessly.
    if (w.fd >= 0) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, w.fd, nullptr);
    w = {};
    return true;
  }
  epoll_event e{};
  e.events = wanted;
  e.data.u64 = slot;
  const bool same_file = w.fd == target && w.opening == opening;
  if (epoll_ctl(epoll_fd_, same_file ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, target, &e) != 0) {
    // Registered under another state than we knew (a number reused): take it as it is now.
    const bool retried =
        epoll_ctl(epoll_fd_, errno == EEXIST ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, target, &e) == 0;
    if (!retried) {
      w = {};
      return false;
    }
  }
  w = {target, wanted, opening};
  return true;
}

int PollWaiter::EpollWait(epoll_event* ready, int size, const timespec* timeout) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 35)
  if (pwait2_) {
    const int n = epoll_pwait2(epoll_fd_, ready, size, timeout, nullptr);
    if (n >= 0 || errno != ENOSYS) return n;
    pwait2_ = false;
  }
#endif
  // The set's own descriptor is readable while one of its descriptors is ready: ppoll sleeps on
  // it to the nanosecond, then the set says which.
  pollfd set{epoll_fd_, POLLIN, 0};
  const int n = ppoll(&set, 1, timeout, nullptr);
  if (n <= 0) return n;
  return epoll_wait(epoll_fd_, ready, size, 0);
}

bool PollWaiter::WaitForSlots(const std::array<Watched, kSlots>& want, const timespec* timeout,
                              std::array<short, kSlots>& revents) {
  if (epoll_fd_ < 0 && !epoll_failed_) {
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_failed_ = epoll_fd_ < 0;
  }
  bool kept = !epoll_failed_;
  // Leaving slots first, so a number that moved from one slot to another is added after the
  // old slot let go of it.
  for (std::size_t slot = 0; kept && slot < kSlots; ++slot) {
    if (want[slot].events == 0 || want[slot].fd < 0) kept = Watch(slot, -1, 0, 0);
  }
  for (std::size_t slot = 0; kept && slot < kSlots; ++slot) {
    if (want[slot].events != 0 && want[slot].fd >= 0) {
      kept = Watch(slot, want[slot].fd, static_cast<short>(want[slot].events), want[slot].opening);
    }
  }
  if (kept) {
    // The set is kept between waits: the kernel hands back only what is ready, without
    // looking at every descriptor on each wait.
    std::array<epoll_event, kSlots> ready{};
    const int n = EpollWait(ready.data(), static_cast<int>(ready.size()), timeout);
    if (n < 0) return false;  // EINTR
    for (int i = 0; i < n; ++i) {
      const std::uint64_t slot = ready[static_cast<std::size_t>(i)].data.u64;
      if (slot < kSlots) {
        revents[slot] = static_cast<short>(ready[static_cast<std::size_t>(i)].events & 0xFFFF);
      }
    }
    return true;
  }
  std::array<pollfd, kSlots> fds{};
  std::array<std::size_t, kSlots> slot_of{};
  std::size_t count = 0;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (want[slot].fd < 0 || want[slot].events == 0) continue;
    fds[count] = pollfd{want[slot].fd, static_cast<short>(want[slot].events), 0};
    slot_of[count++] = slot;
  }
  if (ppoll(fds.data(), count, timeout, nullptr) < 0) return false;  // EINTR
  for (std::size_t i = 0; i < count; ++i) revents[slot_of[i]] = fds[i].revents;
  return true;
}

void PollWaiter::Sleep(std::optional<std::int64_t> wake_ns, std::optional<std::int64_t> limit_ns) {
  // A signal taken in already ends the wait now. One waiting in its descriptor ends the poll
  // below at once and is taken in there, so a stop and continue or a window change is drawn
  // by the caller before anything sleeps.
  if (PendingSignal() != 0) ThrowIfSignalled();
  const std::int64_t now = MonotonicNowNs();
  std::optional<std::int64_t> deadline = limit_ns;
  auto consider = [&deadline](std::optional<std::int64_t> t) {
    if (t && (!deadline || *t < *deadline)) deadline = t;
  };
  if (wake_ns) consider(clock_.start_ns() + *wake_ns);
  consider(HeldSignalDueNs());  // a stop that waits for a line to go out
  if (terminal_ != nullptr) consider(terminal_->next_deadline_ns());
  if (log_ != nullptr) consider(log_->QuietDeadline());

  std::array<Watched, kSlots> want{};
  want[kSignalSlot] = {SignalWakeFd(), POLLIN, 0};
  want[kTerminalSlot] = {terminal_ != nullptr ? terminal_->input_fd() : -1, POLLIN, 0};
  for (int port = 0; port < static_cast<int>(kSerialPorts); ++port) {
    const PortWakeup w = port_.Wakeup(port, now);
    want[kFirstPortSlot + static_cast<std::size_t>(port)] = {
        w.fd, static_cast<std::uint16_t>(w.events), w.opening};
    consider(w.at_ns);
  }

  // Timed from just before the sleep, so the look at the ports above does not make it late.
  const std::optional<timespec> timeout = TimeLeft(deadline, MonotonicNowNs());
  const bool due = timeout && timeout->tv_sec == 0 && timeout->tv_nsec == 0;
  std::array<short, kSlots> revents{};
  // A deadline already due waits for nothing: then the ports are read as they are.
  const bool polled = !due && WaitForSlots(want, timeout ? &*timeout : nullptr, revents);
  if (!polled) {
    port_.Service();
    // Waits already due come one after the other, as a busy loop does.
    ThrowIfSignalledInBusyLoop();
    return;
  }
  // Tell the port and the terminal what the wait saw, so they read only what is readable now
  // and need not look again for a while; the port also takes in what arrived, so it does not
  // report the same descriptor ready again.
  const Watched& input = want[kTerminalSlot];
  if (input.fd >= 0) terminal_->NoteInputPolled(revents[kTerminalSlot]);
  for (int port = 0; port < static_cast<int>(kSerialPorts); ++port) {
    const std::size_t slot = kFirstPortSlot + static_cast<std::size_t>(port);
    const bool watched = want[slot].fd >= 0 && want[slot].events != 0;
    port_.NotePolled(port, watched ? static_cast<short>(want[slot].events) : 0,
                     watched ? revents[slot] : 0);
  }
  // The signals' descriptor is read when the wait saw it readable; a signal that came since is
  // seen by the next wait, which watches the descriptor too.
  if (revents[kSignalSlot] != 0) ThrowIfSignalled();
}

}  // namespace korax
