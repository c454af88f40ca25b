// Ending the program in order.
#include "terminal/exit_program.hpp"

#include "console/graphics.hpp"
#include "terminal/terminal_screen.hpp"

namespace korax {

void ExitProgram(Korax& k) {
  if (k.GraphMode) {
    // Unlike SwitchOff in graph mode, this does not give back the saved terminal screen, since the
    // window is cleared next.
    RestoreCrtMode(k);
    k.GraphMode = false;
  }
  k.screen.SetBackground(kBlack);
  k.screen.SetForeground(kLightGrey);
  k.screen.ClearWindow();
  throw ProgramExit{0};
}

}  // namespace korax
