// Drawing the title screen and waiting for Enter.
#include "terminal/title_screen.hpp"

#include <array>
#include <cstdio>

#include "console/console.hpp"
#include "console/graphics.hpp"
#include "terminal/exit_message.hpp"
#include "terminal/terminal_screen.hpp"

namespace korax {

namespace {

[[noreturn]] void FailStartUp(Korax& k, const char* text) {
  StdPrint(k, "%s", text);
  KeepExitMessage(k, text);
  throw ProgramExit{1};
}

}  // namespace

void ShowTitleScreen(Korax& k) {
  if (!DetectGraph(k)) FailStartUp(k, "No graphics hardware detected !\n");
  const int result = InitGraph(k);
  // Blue is the background graphics start with, black, with its lowest bit flipped.
  SetBkColor(k, GetBkColor(k) ^ 1);
  SetColor(k, kYellow);
  if (result < 0) {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), "initgraph error: %s.\n", GraphErrorMsg(result));
    FailStartUp(k, text.data());
  }
  OutTextCentred(k, 320, 30, "KORAX", 2);
  OutTextCentred(k, 320, 130, "Version 1.95     for IBM PCs", 1);
  OutTextCentred(k, 320, 170, kMakersNotice, 1);
  while (ReadKey(k) != kCr) {
  }
  RestoreCrtMode(k);
}

}  // namespace korax
