// The terminal screen lent to a tool: saved whole into ScreenSave when the tool starts, given
// back as it was when the tool returns, in the terminal's colours and with the cursor where the
// terminal goes on.
#pragma once

#include <cstdint>

#include "korax.hpp"

namespace korax {

// Where every tool leaves the terminal: blue on light grey, at the start of the command line.
inline constexpr std::uint8_t kTerminalAttribute = 0x71;
inline constexpr WindowPlace kCommandLine{40, 8};

enum class CursorBack {
  kToCommandLine,  // the tools; SavedCursor is left to them and their file dialogs
  kWhereItWas,     // help and graph mode: the cursor is kept in SavedCursor meanwhile
};

// The two halves, for graph mode, which takes the screen in one pass of the terminal loop and
// gives it back in a later one. Taking saves the whole screen (and with kWhereItWas the cursor
// into SavedCursor); giving back makes the window the whole screen, restores every cell, sets
// the terminal's attribute and puts the cursor back.
void TakeTerminalScreen(Korax& k, CursorBack back);
void GiveBackTerminalScreen(Korax& k, CursorBack back);

// The screen taken for as long as a tool runs, given back when it returns. When an exception
// ends the tool the screen stays as it is, so what it shows last (the break message) is what
// the user sees when the program is ending; the terminal loop gives it back after an error.
class ScreenLoan {
 public:
  ScreenLoan(Korax& k, CursorBack back);
  ~ScreenLoan();
  ScreenLoan(const ScreenLoan&) = delete;
  ScreenLoan& operator=(const ScreenLoan&) = delete;

 private:
  Korax& k_;
  CursorBack back_;
  int exceptions_;  // in flight when the loan began
};

}  // namespace korax
