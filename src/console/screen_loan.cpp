// Lending the terminal screen to a tool and giving it back.
#include "console/screen_loan.hpp"

#include <exception>

namespace korax {

void TakeTerminalScreen(Korax& k, CursorBack back) {
  k.screen.SaveRect(1, 1, kScreenColumns, kScreenRows, k.ScreenSave);
  k.screen_lent = true;
  if (back == CursorBack::kWhereItWas) k.SavedCursor = k.screen.Cursor();
}

void GiveBackTerminalScreen(Korax& k, CursorBack back) {
  k.screen.SetWindow(1, 1, kScreenColumns, kScreenRows);
  k.screen.RestoreRect(1, 1, kScreenColumns, kScreenRows, k.ScreenSave);
  k.screen_lent = false;
  k.screen.SetAttribute(kTerminalAttribute);
  k.screen.MoveCursor(back == CursorBack::kWhereItWas ? k.SavedCursor : kCommandLine);
}

ScreenLoan::ScreenLoan(Korax& k, CursorBack back)
    : k_(k), back_(back), exceptions_(std::uncaught_exceptions()) {
  TakeTerminalScreen(k_, back_);
}

ScreenLoan::~ScreenLoan() {
  // A count above the stored one means an exception is unwinding this very scope.
  if (std::uncaught_exceptions() > exceptions_) return;
  GiveBackTerminalScreen(k_, back_);
}

}  // namespace korax
