// The progress line on a terminal's standard error.
#include "cli/progress_line.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace korax {

namespace {
constexpr std::int64_t kShowEveryNs = 100'000'000;
}

std::string GroupedNumber(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return n < 0 ? "-" + grouped : grouped;
}

std::string ProgressText(std::string_view what, int done, int total, bool time_left,
                         std::int64_t elapsed_ns) {
  std::string text(what);
  text += " " + GroupedNumber(done) + " of " + GroupedNumber(total);
  if (!time_left || total <= 0) return text;
  text += ", " + std::to_string(static_cast<long>(done) * 100 / total) + " %";
  if (done <= 0 || done >= total) return text;
  const std::int64_t left_s = elapsed_ns / done * (total - done) / 1'000'000'000;
  std::array<char, 32> left{};
  if (left_s >= 3600) {
    std::snprintf(left.data(), left.size(), "%lld:%02lld:%02lld left",
                  static_cast<long long>(left_s / 3600), static_cast<long long>(left_s / 60 % 60),
                  static_cast<long long>(left_s % 60));
  } else {
    std::snprintf(left.data(), left.size(), "%lld:%02lld left", static_cast<long long>(left_s / 60),
                  static_cast<long long>(left_s % 60));
  }
  return text + ", " + left.data();
}

void ProgressLine::Begin(std::string_view what, int total, bool time_left) {
  what_ = what;
  total_ = total;
  time_left_ = time_left;
  start_ns_ = io_.MonotonicNs();
  last_ns_ = start_ns_ - kShowEveryNs;
  Show(0);
}

void ProgressLine::Show(int done) {
  if (!shown_ || total_ <= 0) return;
  const std::int64_t now = io_.MonotonicNs();
  if (now - last_ns_ < kShowEveryNs && done < total_) return;
  last_ns_ = now;
  Write(ProgressText(what_, std::min(done, total_), total_, time_left_, now - start_ns_));
}

void ProgressLine::End() {
  if (!shown_ || width_ == 0) return;
  Write("");
  width_ = 0;
}

void ProgressLine::Write(std::string text) {
  // Written over the line before: spaces wipe what a longer text left behind.
  const std::size_t length = text.size();
  if (length < width_) text.append(width_ - length, ' ');
  io_.Err("\r" + text + "\r");
  width_ = length;
}

}  // namespace korax
