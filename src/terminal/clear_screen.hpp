// F2: the terminal screen cleared and drawn afresh.
#pragma once

#include "korax.hpp"

namespace korax {

// Leaves the cursor after "Answer  : " with the foreground blue.
void ClearScreen(Korax& k);

}  // namespace korax
