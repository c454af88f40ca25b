// Clearing and redrawing the terminal screen.
#include "terminal/clear_screen.hpp"

#include "terminal/terminal_screen.hpp"

namespace korax {

void ClearScreen(Korax& k) {
  k.screen.SetAttribute(kTerminalAttribute);
  k.screen.ClearWindow();
  DrawTerminalScreen(k);
  DrawLineLabels(k);
}

}  // namespace korax
