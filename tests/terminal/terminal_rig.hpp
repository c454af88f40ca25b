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

// The terminal screen as start-up draws it below its first row (the directory's, which differs
// from run to run): row 6's `message` from column 20 in red (none: a blank row), the command
// and answer labels, the key legend on rows 24 and 25; the cursor at the start of the command
// line.
inline Picture TerminalLayout(const std::string& message = {}) {
  struct Line {
    int row;
    std::string text, attributes;
  };
  const std::string labels = std::string(29, 'b') + std::string(10, 'r') + "b";
  const Line lines[] = {
      {6, message.empty() ? "" : std::string(19, ' ') + message,
       message.empty() ? "b" : std::string(19, 'b') + std::string(message.size(), 'r') + "b"},
      {8, std::string(29, ' ') + "Command :", labels},
      {10, std::string(29, ' ') + "Answer  :", labels},
      {24, " F1 Exit  F2 Clear  F3 Graphic  F4 Help  F5 History  F6 Copy File  F7 Parameter",
       "brrbkkkkbbrrbkkkkkbbrrbkkkkkkkbbrrbkkkkbbrrbkkkkkkkbbrrbkkkkkkkkkbbrrbkkkkkkkkkb"},
      {25, " F8 Status  F9 Data Table", "brrbkkkkkkbbrrbkkkkkkkkkkb"},
  };
  Picture layout{.text = "\n",
                 .attributes = "\n",
                 .legend = kTerminalLegend,
                 .cursor = Place{40, 8},
                 .area = Rows(2, 25)};
  for (int row = 2; row <= kScreenRows; ++row) {
    std::string text, attributes = "b";  // blank, blue on light grey
    for (const Line& line : lines) {
      if (line.row == row) text = line.text, attributes = line.attributes;
    }
    layout.text += text + "\n";
    layout.attributes += attributes + "\n";
  }
  return layout;
}

}  // namespace korax::testing
