// Shared set-up for the terminal tests: the program from the port questions on, the terminal
// screen's colours in pictures, and padded rows to compare with.
#pragma once

#include <string>

#include "support/fake_platform.hpp"
#include "support/screen_picture.hpp"
#include "terminal/start_up.hpp"
#include "terminal/terminal_loop.hpp"

namespace korax::testing {

// Keys that answer both start-up questions with Enter: COM1 at 1200 bps.
inline FakeKeyboard& DefaultPort(FakeKeyboard& keys) { return keys.Enter().Enter(); }

// Runs from the port question into the terminal loop, past the title screen.
inline int RunTerminal(Rig& rig) {
  return rig.Run([](Korax& k) {
    AskPortAndDrawScreen(k);
    TerminalLoop(k);
  });
}

// The terminal screen's attributes: blue, red and black on light grey.
inline const Legend kTerminalLegend = {{'b', 0x71}, {'r', 0x74}, {'k', 0x70}};

// Text padded with blanks to the full row.
inline std::string Padded(std::string text) {
  text.resize(kScreenColumns, ' ');
  return text;
}

}  // namespace korax::testing
