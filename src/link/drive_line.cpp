// The poll of a wait on the line.
#include "link/drive_line.hpp"

namespace korax {

bool IsAxisName(std::string_view name) {
  if (name.empty() || name.size() > kAxisNameBytes) return false;
  for (const char c : name) {
    if (c <= ' ' || c > '~' || c == ':') return false;
  }
  return true;
}

bool PollKeys(DriveLine& line) {
  if (line.key_poll) return line.key_poll();
  // No keyboard and no screen: a poll with nothing done since the last one is a wait, which
  // sleeps until the line moves or its deadline comes, as the keyboard's poll sleeps.
  if (!line.idle.BusySinceLastPoll(0) && line.idle.MaySleep()) {
    line.waiter.Wait(line.idle.wake_ns());
  }
  return false;
}

}  // namespace korax
