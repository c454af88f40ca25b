// F4: the help box over the terminal screen.
#pragma once

#include "korax.hpp"

namespace korax {

// Shows the box until Enter, then gives back the screen and cursor exactly as they were.
void ShowHelp(Korax& k);

}  // namespace korax
