// Long work on the line told to the line's work status as it goes (for a status beside the
// screen, never on it), and its end however it ends: done, a lost line, or the program leaving
// from inside it.
#pragma once

#include <cstdint>

#include "link/drive_line.hpp"

namespace korax {

class WorkProgress {
 public:
  // `total` items to do (0: not known beforehand), none done yet.
  WorkProgress(DriveLine& line, Work work, std::uint32_t total)
      : status_(line.status), progress_{work, 0, total} {
    status_.ShowProgress(progress_);
  }
  ~WorkProgress() { status_.ShowProgress({}); }
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  // `done` items are finished; told only when that changed, so a loop may call it per byte.
  void Done(std::uint32_t done) {
    if (done == progress_.done) return;
    progress_.done = done;
    status_.ShowProgress(progress_);
  }

 private:
  WorkStatus& status_;
  Progress progress_;
};

}  // namespace korax
