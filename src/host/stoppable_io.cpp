// Blocking calls cut by a timer so the signals are looked at.
#include "host/stoppable_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "host/signals.hpp"
#include "platform/program_exit.hpp"

namespace korax {

namespace {

constexpr suseconds_t kTickUs = 100'000;  // far below the second a stop may take

void OnTick(int) {}

// While one lives, SIGALRM comes every tick with a handler that does not restart the call it
// cuts short, which then fails with EINTR (a write that took part returns what it took).
class InterruptingTicks {
 public:
  InterruptingTicks() {
    static const bool installed = [] {
      struct sigaction tick {};
      tick.sa_handler = OnTick;
      sigemptyset(&tick.sa_mask);
      tick.sa_flags = 0;  // no SA_RESTART
      return sigaction(SIGALRM, &tick, nullptr) == 0;
    }();
    armed_ = installed && Set(kTickUs);
  }
  ~InterruptingTicks() {
    if (armed_) Set(0);
  }
  InterruptingTicks(const InterruptingTicks&) = delete;
  InterruptingTicks& operator=(const InterruptingTicks&) = delete;

 private:
  static bool Set(suseconds_t us) {
    const itimerval every{{0, us}, {0, us}};
    return setitimer(ITIMER_REAL, &every, nullptr) == 0;
  }
  bool armed_ = false;
};

}  // namespace

bool EndingSignalCame() {
  if (PendingSignal() != 0) return true;
  try {
    ThrowIfSignalled();
  } catch (const ProgramExit&) {
    return true;
  }
  return false;
}

bool WriteUntilStopped(int fd, std::string_view bytes) {
  const InterruptingTicks ticks;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the descriptor non-blocking: wait for room, or a tick.
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, -1);
    } else if (n == 0 || errno != EINTR) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (EndingSignalCame()) {
      errno = EINTR;
      return false;
    }
  }
  return true;
}

int OpenUntilStopped(const char* path, int flags, mode_t mode) {
  const InterruptingTicks ticks;
  for (;;) {
    const int fd = open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
    if (EndingSignalCame()) {
      errno = EINTR;
      return -1;
    }
  }
}

}  // namespace korax
