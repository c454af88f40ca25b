// File transfer (F6): a text file, or one record of a parameter file, sent to the drive.
#pragma once

#include "korax.hpp"

namespace korax {

// F6: returns with the cursor at the start of the command line and CR in CommandBuffer[0]. The
// transfer writes only on rows 12 and 13, which stay: it borrows no screen.
void CopyFileToDrive(Korax& k);

}  // namespace korax
