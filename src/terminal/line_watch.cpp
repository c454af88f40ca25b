// Following the serial device's problems on row 6.
#include "terminal/line_watch.hpp"

#include "terminal/terminal_screen.hpp"
#include "text/cp437.hpp"

namespace korax {

namespace {

constexpr const char* kLineBack = "Serial line is back.";

// Copies the text, cut to the buffer, so it can be compared on later passes.
void Keep(std::array<char, kLineProblemBytes>& out, const char* text) {
  std::size_t i = 0;
  for (; text != nullptr && i + 1 < out.size() && text[i] != '\0'; ++i) out[i] = text[i];
  out[i] = '\0';
}

// Whether the text, cut as Keep cuts it, is the kept one; looked at on every pass, so without
// a copy.
bool Same(const std::array<char, kLineProblemBytes>& kept, const char* text) {
  std::size_t i = 0;
  for (; text != nullptr && i + 1 < kept.size() && text[i] != '\0'; ++i) {
    if (kept[i] != text[i]) return false;
  }
  return kept[i] == '\0';
}

}  // namespace

LineWatch::LineWatch(Korax& k) : losses_(k.line.port.Losses(k.line.port_index)) {
  Keep(problem_, k.line.port.Problem(k.line.port_index));
}

void LineWatch::Check(Korax& k) {
  const char* problem = k.line.port.Problem(k.line.port_index);
  // A line lost and back again while a tool had the screen is shown as back, too.
  const std::uint32_t losses = k.line.port.Losses(k.line.port_index);
  if (Same(problem_, problem) && losses == losses_ && k.messages.line_loss == nullptr) return;
  losses_ = losses;
  Keep(problem_, problem);
  // The device's problem names a Linux path: it is shown in PC characters.
  const std::string shown_problem = Cp437FromLinux(problem_.data());
  // What a loss did to a send matters more than that the line was lost or is back.
  const char* text = k.messages.line_loss != nullptr
                         ? k.messages.line_loss
                         : (problem_[0] != '\0' ? shown_problem.c_str() : kLineBack);
  k.messages.line_loss = nullptr;
  const WindowPlace cursor = k.screen.Cursor();
  const std::uint8_t attribute = k.screen.Attribute();
  ShowRowSixMessage(k, text);
  k.screen.SetAttribute(attribute);
  k.screen.MoveCursor(cursor);
}

}  // namespace korax
