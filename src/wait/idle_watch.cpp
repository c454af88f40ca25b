// Telling a waiting loop from a busy one.
#include "wait/idle_watch.hpp"

#include "platform/serial_port.hpp"

namespace korax {

namespace {
constexpr int kQuietPollsBeforeSleep = 2;
}

bool IdleWatch::OnlyRanDry() const {
  return polled_ && progress_ - progress_at_poll_ == 1 && (status_at_poll_ & kDataReady) != 0 &&
         status_ == (status_at_poll_ & ~kDataReady);
}

bool IdleWatch::BusySinceLastPoll(std::uint64_t screen_version) {
  const bool line_moved = !polled_ || (progress_ != progress_at_poll_ && !OnlyRanDry());
  const bool busy = line_moved || screen_version != screen_at_poll_;
  polled_ = true;
  progress_at_poll_ = progress_;
  status_at_poll_ = status_;
  screen_at_poll_ = screen_version;
  if (busy) quiet_polls_ = 0;
  return busy;
}

bool IdleWatch::MaySleep() {
  ++quiet_polls_;
  const bool collecting = wake_ns_.has_value() && (status_ & kDataReady) == 0;
  return quiet_polls_ >= kQuietPollsBeforeSleep || collecting;
}

}  // namespace korax
