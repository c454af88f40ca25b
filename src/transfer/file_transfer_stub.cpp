// Placeholder until the file transfer is written: F6 returns at once.
#include "transfer/file_transfer.hpp"

namespace korax {
void CopyFileToDrive(Korax& k) {
  k.screen.MoveCursor(40, 8);
  k.CommandBuffer[0] = kCr;
}
}  // namespace korax
