// The terminal screen's look for the front end's tests: blue on light grey, red labels, a
// black value, the cursor on the command line.
#pragma once

#include "screen/text_screen.hpp"

namespace korax::testing {

inline void DrawTerminalLayout(TextScreen& text) {
  text.SetAttribute(0x71);
  text.ClearWindow();
  text.SetForeground(4);
  text.MoveCursor(1, 1);
  text.WriteText("Current Working Directory");
  text.SetForeground(0);
  text.MoveCursor(27, 1);
  text.WriteText("/home/service/drives");
  text.SetForeground(4);
  text.MoveCursor(30, 8);
  text.WriteText("Command : ");
  text.MoveCursor(30, 10);
  text.WriteText("Answer  : ");
  text.SetForeground(1);
  text.MoveCursor(40, 8);
}

}  // namespace korax::testing
