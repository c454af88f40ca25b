// The write loop.
#include "host/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace korax {

namespace {
// How long one wait for room lasts before the write is tried again.
constexpr int kFullRetryMs = 100;
}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size, WhenFull when_full) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && when_full == WhenFull::kWait) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, kFullRetryMs);
      continue;
    }
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace korax
