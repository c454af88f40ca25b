// Shared set-up for the terminal tests: the program from the port questions on, and screen
// pictures as text and attribute rows.
#pragma once

#include <string>

#include "support/fake_platform.hpp"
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

// A row's foreground colours as hex digits, one per cell.
inline std::string Foregrounds(const TextScreen& screen, int row) {
  std::string out;
  for (int col = 1; col <= kScreenColumns; ++col) {
    out.push_back("0123456789abcdef"[screen.At(col, row).attr & 0x0F]);
  }
  return out;
}

// Text padded with blanks to the full row.
inline std::string Padded(std::string text) {
  text.resize(kScreenColumns, ' ');
  return text;
}

}  // namespace korax::testing
