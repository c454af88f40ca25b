// The progress line on a terminal's standard error.
#include "cli/progress_line.hpp"

#include <algorithm>

#include "text/count_text.hpp"

namespace korax {

namespace {
constexpr std::int64_t kShowEveryNs = 100'000'000;
}

std::string ProgressText(std::string_view what, int done, int total, bool time_left,
                         std::int64_t elapsed_ns) {
  std::string text(what);
  text += " " + GroupedNumber(static_cast<std::uint64_t>(done)) + " of " +
          GroupedNumber(static_cast<std::uint64_t>(total));
  if (!time_left || total <= 0) return text;
  // Integer division rounds down, so 1,999 of 2,000 shows 99 % and 100 % appears only once
  // everything is done.
  text += ", " + std::to_string(static_cast<long>(done) * 100 / total) + " %";
  if (done <= 0 || done >= total) return text;
  // The mean time per item so far, times the items left: 120 of 2,000 done after 20 s gives
  // 166,666,666 ns each, times 1,880, so 313 s. The return above keeps `done` from being zero
  // here.
  const std::int64_t left_s = elapsed_ns / done * (total - done) / 1'000'000'000;
  return text + ", " + ClockText(left_s) + " left";
}

void ProgressLine::Begin(std::string_view what, int total, bool time_left) {
  what_ = what;
  total_ = total;
  time_left_ = time_left;
  start_ns_ = io_.MonotonicNs();
  // Set back one full interval, so that the Show(0) below is not held up by the rate limit.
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
  // A width of 0 means the line is already clear, so the destructor's call after an explicit End
  // writes nothing.
  if (!shown_ || width_ == 0) return;
  Write("");
  width_ = 0;
}

void ProgressLine::Write(std::string text) {
  // Written over the line before: spaces wipe what a longer text left behind.
  const std::size_t length = text.size();
  if (length < width_) text.append(width_ - length, ' ');
  // The closing CR leaves the cursor in the first column, where whatever is written next starts.
  io_.Err("\r" + text + "\r");
  width_ = length;
}

}  // namespace korax
