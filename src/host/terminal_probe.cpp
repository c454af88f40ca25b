// The terminal graphics probe: the query sent, the answers read with a time limit.
#include "host/terminal_probe.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "host/monotonic_clock.hpp"
#include "host/write_all.hpp"

namespace korax {

namespace {

constexpr std::size_t kMaxReplyBytes = 4096;

std::int64_t NowMs() { return MonotonicNowNs() / 1'000'000; }

}  // namespace

TerminalAbilities ProbeTerminal(int in_fd, int out_fd, int timeout_ms, std::string& typed) {
  TerminalAbilities abilities;
  if (!WriteAll(out_fd, kProbeQuery.data(), kProbeQuery.size())) return abilities;
  std::string replies;
  const std::int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd fd{in_fd, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::array<char, 512> buffer{};
    const ssize_t n = read(in_fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    replies.append(buffer.data(), static_cast<std::size_t>(n));
    TerminalAbilities found;
    std::string keys;
    if (ParseProbeReplies(replies, found, keys)) {
      typed.append(keys);
      return found;
    }
    if (replies.size() > kMaxReplyBytes) break;  // not a terminal answering
  }
  // No complete answer: what came in is kept as typed input, and nothing beyond text is used.
  TerminalAbilities ignored;
  ParseProbeReplies(replies, ignored, typed);
  return abilities;
}

}  // namespace korax
