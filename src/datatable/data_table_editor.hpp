// The data table tool (F9): read, show, edit, send and save the drive's 48-entry data table.
#pragma once

#include "korax.hpp"

namespace korax {

// F9: returns with the terminal screen given back (a ScreenLoan) and CR in CommandBuffer[0].
void RunDataTableEditor(Korax& k);

}  // namespace korax
