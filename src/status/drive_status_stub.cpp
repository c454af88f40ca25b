// Placeholder until the status page is written: F8 returns at once.
#include "status/drive_status.hpp"

namespace korax {
void ShowDriveStatus(Korax& k) { k.screen.SetAttribute(0x71); }
}  // namespace korax
