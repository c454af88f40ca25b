// The help box: sixteen rows written into a window, modal until Enter.
#include "terminal/help_box.hpp"

#include <array>

#include "console/console.hpp"
#include "console/screen_loan.hpp"
#include "terminal/terminal_screen.hpp"

namespace korax {

namespace {

constexpr std::uint8_t kHelpAttribute = 0x31;  // blue on cyan

constexpr std::array<const char*, 16> kHelpBox{
    "---------------- help  menu ----------------",
    "\r\n| F1: exit from korax                      |",
    "\r\n| F2: clear screen                         |",
    "\r\n| F3: graphic mode switch         (ON/OFF) |",
    "\r\n| F4: help menu                            |",
    "\r\n| F5: history key                          |",
    "\r\n| F6: copy a file to RS232                 |",
    "\r\n| F7: check & set system parameters        |",
    "\r\n| F8: check TELK status                    |",
    "\r\n| F9: check & set data tables              |",
    "\r\n| Ctrl+Break: abnormal exit from korax     |",
    "\r\n| BH: set baud rate to 9600bps             |",
    "\r\n| BM: set baud rate to 4800bps             |",
    "\r\n| BL: set baud rate to 1200bps             |",
    "\r\n---------------- help   end ----------------",
    "\r\n**** press enter to exit from help menu ****",
};

}  // namespace

void ShowHelp(Korax& k) {
  const ScreenLoan loan(k, CursorBack::kWhereItWas);
  // The window is wider than the box's rows, so no row wraps; it is not cleared.
  k.screen.SetWindow(20, 4, 65, 25);
  k.screen.SetAttribute(kHelpAttribute);
  k.screen.MoveCursor(1, 1);
  for (const char* line : kHelpBox) k.screen.WriteText(line);
  while (ReadKey(k) != kCr) {
  }
}

}  // namespace korax
