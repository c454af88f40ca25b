// Idle detection for the keyboard poll, and the time limit a sleeping wait must wake up for.
#pragma once

#include <cstdint>
#include <optional>

namespace korax {

// Tells a waiting loop from a busy one. Every loop of the program polls the keyboard; one that
// polls again with nothing done since its last poll is waiting and may sleep. Done is progress
// (a byte sent or taken, a new line status, a key taken, a tool's own work that no waiting loop
// does) or any change of the screens.
class IdleWatch {
 public:
  // Work that the next poll must not take for waiting.
  void Progress() { ++progress_; }
  // A read of the port's status: a new status is progress.
  void NoteStatus(std::uint16_t status) {
    if (status == status_) return;
    status_ = status;
    Progress();
  }

  // Made by every keyboard poll, with the screens' version: true when something was done since
  // the previous poll. A busy poll starts the count of quiet ones again.
  bool BusySinceLastPoll(std::uint64_t screen_version);
  // After a quiet poll: whether the loop may sleep now. One quiet poll may be a poll in passing,
  // right before the caller acts; a loop that polls again with nothing changed is waiting. A
  // loop that collects an answer against its time limit (a Deadline stands) and found no byte
  // waiting does nothing but poll the line again: it may sleep at once.
  bool MaySleep();

  // The time (the clock's ElapsedNs) by which a sleeping wait must wake up, while a Deadline
  // stands.
  std::optional<std::int64_t> wake_ns() const { return wake_ns_; }

 private:
  friend class Deadline;

  // The only progress since the last poll is the status read that found the receive queue run
  // dry: the byte that emptied it was taken before that poll, so this is no news.
  bool OnlyRanDry() const;

  std::uint64_t progress_ = 0;
  std::uint16_t status_ = 0;
  bool polled_ = false;
  std::uint64_t progress_at_poll_ = 0;
  std::uint16_t status_at_poll_ = 0;
  std::uint64_t screen_at_poll_ = 0;
  int quiet_polls_ = 0;
  std::optional<std::int64_t> wake_ns_;
};

// A time limit while the guard lives: a wait in its scope sleeps no later than `ns` (on the
// clock's ElapsedNs scale; TickStartNs gives a tick's). The limit it stands in for (none, or an
// outer one) comes back when the scope ends, whichever way it ends.
class Deadline {
 public:
  Deadline(IdleWatch& idle, std::int64_t ns) : idle_(idle), outer_(idle.wake_ns_) {
    idle_.wake_ns_ = ns;
  }
  ~Deadline() { idle_.wake_ns_ = outer_; }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  IdleWatch& idle_;
  std::optional<std::int64_t> outer_;
};

}  // namespace korax
