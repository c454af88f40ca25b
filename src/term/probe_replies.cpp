// Reading the terminal's answers to the graphics query.
#include "term/probe_replies.hpp"

namespace korax {

namespace {

// Sorts the bytes received after a graphics query into terminal answers, which set abilities, and
// everything else, which goes to `typed` in order. The kitty answer is noted on the way, but only
// the attribute report ending in 'c' completes the scan. Until that report is found the result is
// false.
constexpr char kEsc = '\x1b';

// "ESC [ ? 62 ; 4 ; 22 c": does the list name attribute 4?
bool ListsSixel(std::string_view params) {
  int value = 0;
  bool any = false;
  for (const char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
      // The cap keeps a long run of digits from overflowing int.
      if (value > 100000) value = 100000;
    } else {
      if (any && value == 4) return true;
      value = 0;
      any = false;
    }
  }
  // The last number has no separator behind it, so it is tested here.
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
        // Bytes behind the report are passed on unparsed, escape sequences included.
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

}  // namespace korax
