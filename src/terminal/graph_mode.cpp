// Graph mode: switching, the number rule and plotting.
#include "terminal/graph_mode.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "console/console.hpp"
#include "console/graphics.hpp"
#include "console/screen_loan.hpp"
#include "link/answer_value.hpp"
#include "terminal/terminal_screen.hpp"

namespace korax {

namespace {

void DrawAxis(Korax& k) {
  SetColor(k, kWhite);
  MoveTo(k, kGraphRightEdge, kAxisY);
  LineTo(k, 0, kAxisY);  // the pen ends at the left end, where the first point joins
  SetColor(k, kGreen);
}

// Graphics that cannot be started leave the terminal screen as it was, with the reason on
// row 6, rather than prompting onto it.
bool EnterGraphics(Korax& k) {
  if (!DetectGraph(k)) {
    ShowRowSixMessage(k, "No graphics hardware detected !");
    return false;
  }
  const int result = InitGraph(k);
  if (result < 0) {
    if (k.graphics.active()) RestoreCrtMode(k);
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "initgraph error: %s.", GraphErrorMsg(result));
    ShowRowSixMessage(k, text.data());
    return false;
  }
  return true;
}

void SwitchOn(Korax& k) {
  const WindowPlace cursor = k.screen.Cursor();
  if (!EnterGraphics(k)) {
    k.screen.MoveCursor(cursor);
    return;
  }
  k.GraphMode = true;
  TakeTerminalScreen(k, CursorBack::kWhereItWas);
  SetBkColor(k, kBlack);
  SetColor(k, kWhite);
  StdPrint(k, "\nPlease input an integer for center value a:");
  StdScanLong(k, k.GraphCentre);
  StdPrint(k, "\nPlease input a positive number for value duty b:");
  StdScanFloat(k, k.GraphScale);
  StdPrint(k, "\nPlease input a positive integer for horizen duty t:");
  std::int32_t step = k.GraphStep;
  StdScanLong(k, step);
  k.GraphStep = static_cast<std::int16_t>(static_cast<std::uint16_t>(step & 0xFFFF));
  DrawAxis(k);
}

void SwitchOff(Korax& k) {
  k.GraphMode = false;
  RestoreCrtMode(k);
  GiveBackTerminalScreen(k, CursorBack::kWhereItWas);
}

}  // namespace

void ToggleGraphMode(Korax& k) {
  if (k.GraphMode) {
    SwitchOff(k);
  } else {
    SwitchOn(k);
  }
}

std::int16_t PlotY(std::int32_t v, std::int32_t a, float b) {
  const auto difference =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(a));
  const double y = std::trunc(175.0 - static_cast<double>(difference) * static_cast<double>(b));
  // A scale that is not a finite number gives no place; such points go to the edge of the
  // range on their side, or onto the axis when there is no side.
  if (std::isnan(y)) return static_cast<std::int16_t>(kAxisY);
  if (std::isinf(y)) {
    return y > 0 ? std::numeric_limits<std::int16_t>::max()
                 : std::numeric_limits<std::int16_t>::min();
  }
  // The low 16 bits of the whole number, taken without leaving the range of the types used.
  const auto low = static_cast<std::int64_t>(std::fmod(y, 65536.0));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low & 0xFFFF));
}

void PlotAnswer(Korax& k, std::span<const std::uint8_t> answer) {
  k.PlotX = static_cast<std::int16_t>(k.PlotX + k.GraphStep);
  if (k.PlotX > kGraphRightEdge) {
    k.PlotX = 0;
    ClearDevice(k);
    DrawAxis(k);
  }
  const std::int16_t y = PlotY(AnswerValue(answer), k.GraphCentre, k.GraphScale);
  LineTo(k, k.PlotX, y);
}

}  // namespace korax
