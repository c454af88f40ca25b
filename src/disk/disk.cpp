// The break check of long file work.
#include "disk/disk.hpp"

namespace korax {

void CheckFileBreak(Disk& disk, std::uint32_t ticks) {
  if (disk.break_check) {
    disk.break_check(ticks);
    return;
  }
  // The waiter is where a stop signal ends the program; with its wake-up already due it only
  // looks.
  disk.waiter.WaitForLine(TickStartNs(disk.clock.ElapsedTicks() + ticks));
}

}  // namespace korax
