// The terminal graphics probe: the query, reading the answers with a time limit, parsing them.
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

constexpr char kEsc = '\x1b';
constexpr std::size_t kMaxReplyBytes = 4096;

std::int64_t NowMs() { return MonotonicNowNs() / 1'000'000; }

// "ESC [ ? 62 ; 4 ; 22 c": does the list name attribute 4?
bool ListsSixel(std::string_view params) {
  int value = 0;
  bool any = false;
  for (const char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
      if (value > 100000) value = 100000;
    } else {
      if (any && value == 4) return true;
      value = 0;
      any = false;
    }
  }
  return any && value == 4;
}

}  // namespace

bool ParseProbeReplies(std::string_view replies, TerminalAbilities& abilities, std::string& typed) {
  std::size_t i = 0;
  while (i < replies.size()) {
    if (replies[i] != kEsc || i + 1 >= replies.size()) {
      typed.push_back(replies[i++]);
      continue;
    }
    const char kind = replies[i + 1];
    if (kind == '_') {  // APC ... ESC backslash: the kitty answer
      const std::size_t end = replies.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) return false;  // more to come
      const std::string_view body = replies.substr(i + 2, end - (i + 2));
      if (body.starts_with("Gi=31") && body.find(";OK") != std::string_view::npos) {
        abilities.kitty = true;
      }
      i = end + 2;
      continue;
    }
    if (kind == '[' && i + 2 < replies.size() && replies[i + 2] == '?') {
      std::size_t end = i + 3;
      while (end < replies.size() &&
             ((replies[end] >= '0' && replies[end] <= '9') || replies[end] == ';')) {
        ++end;
      }
      if (end >= replies.size()) return false;
      if (replies[end] == 'c') {
        abilities.sixel = ListsSixel(replies.substr(i + 3, end - (i + 3)));
        for (std::size_t rest = end + 1; rest < replies.size(); ++rest) {
          typed.push_back(replies[rest]);
        }
        return true;
      }
      i = end + 1;  // some other report: not ours
      continue;
    }
    typed.push_back(replies[i++]);
  }
  return false;
}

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
