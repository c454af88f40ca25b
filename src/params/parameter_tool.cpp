// The parameter tool (F7): the menu, the drive mode around the editor, and the way back.
#include "params/parameter_tool.hpp"

#include <array>
#include <string_view>

#include "console/console.hpp"
#include "console/screen_loan.hpp"
#include "editor/edit_page.hpp"
#include "link/port.hpp"
#include "params/parameter_set.hpp"

namespace korax {

namespace {

constexpr int kMenuColumn = 10;
constexpr std::array<std::string_view, 4> kMenu = {
    "Please select a item by typing the number",
    "1-----working with telk",
    "2-----working with disk",
    "press any other keys to exit",
};
constexpr std::array<std::string_view, 6> kLegend = {
    " F1:Exit  ", "F2:Send  ", "F3:Save  ", "F4:Compare  ", "F5:Print  ", "F6:Undo ",
};

void RunDriveMode(Korax& k) {
  TextScreen& s = k.screen;
  ShowLegendPage(k, kLegend);
  s.MoveCursor(1, 1);
  ReadParameterSet(k);
  TakeUndoCopy(k);
  k.parameter_page = 1;
  ShowParameterPage(k, 1);
  HighlightRow(k, 1);
  NoteHeldValues(k, k.ParameterTable);
  s.MoveCursor(kValueColumn, 1);
  if (EditParameterSet(k) != kEditorSendKey) return;
  const std::uint32_t losses = LineLosses(k.line);
  SendParameterSet(k);
  if (LineLostSince(k.line, losses)) k.messages.line_loss = "Line lost: parameters not sent whole!";
}

}  // namespace

void RunParameterTool(Korax& k) {
  const ScreenLoan loan(k, CursorBack::kToCommandLine);
  TextScreen& s = k.screen;
  s.SetWindow(1, 1, kScreenColumns, kScreenRows);
  s.ClearWindow();
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    s.MoveCursor(kMenuColumn, static_cast<int>(i) + 1);
    s.WriteText(kMenu[i]);
  }
  // A function key ends the menu on its 0 byte; its scan code stays for the terminal loop.
  const std::uint8_t choice = ReadKey(k);
  if (choice == '1') {
    RunDriveMode(k);
  } else if (choice == '2') {
    RunDiskMode(k);
  }
  k.line.CommandBuffer[0] = kCr;
}

}  // namespace korax
