// The Ctrl-Break handler.
#include "terminal/break_handler.hpp"

#include "console/console.hpp"
#include "terminal/exit_message.hpp"

namespace korax {

void BreakHandler(Korax& k) {
  // The raw form: the break being handled must not be honoured again inside the print.
  StdPrintRaw(k, kBreakMessage);
  KeepExitMessage(k, kBreakMessage);
  throw ProgramExit{kBreakExitStatus};
}

}  // namespace korax
