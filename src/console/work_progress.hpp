// Long work told to the display as it goes (for a status beside the screen, never on it), and
// its end however it ends: done, a lost line, or the program leaving from inside it.
#pragma once

#include <cstdint>

#include "korax.hpp"

namespace korax {

class WorkProgress {
 public:
  // `total` items to do (0: not known beforehand), none done yet.
  WorkProgress(Korax& k, Work work, std::uint32_t total)
      : display_(k.os.display), progress_{work, 0, total} {
    display_.ShowProgress(progress_);
  }
  ~WorkProgress() { display_.ShowProgress({}); }
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  // `done` items are finished; told only when that changed, so a loop may call it per byte.
  void Done(std::uint32_t done) {
    if (done == progress_.done) return;
    progress_.done = done;
    display_.ShowProgress(progress_);
  }

 private:
  Display& display_;
  Progress progress_;
};

}  // namespace korax
