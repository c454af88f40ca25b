// File transfer (F6): a text file, or one record of a parameter file, sent to the drive.
#pragma once

#include "korax.hpp"

namespace korax {

// F6: returns with the cursor at (40, 8) and CR in CommandBuffer[0].
void CopyFileToDrive(Korax& k);

}  // namespace korax
