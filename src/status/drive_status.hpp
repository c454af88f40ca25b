// The drive status page (F8): fifteen status registers in a cyan panel.
#pragma once

#include "korax.hpp"

namespace korax {

// F8: returns with the terminal screen given back (a ScreenLoan); the last query stays in
// CommandBuffer.
void ShowDriveStatus(Korax& k);

// Sends CommandBuffer bytes 0 to length, waits without limit for one answer and writes its
// characters at the cursor; returns their number.
int QueryStatusItem(Korax& k, int length);

}  // namespace korax
