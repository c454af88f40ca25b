// The drive status page (F8): fifteen status registers in a cyan panel.
#pragma once

#include "korax.hpp"
#include "status/status_items.hpp"

namespace korax {

// F8: returns with the terminal screen given back (a ScreenLoan); the last query stays in
// CommandBuffer.
void ShowDriveStatus(Korax& k);

}  // namespace korax
