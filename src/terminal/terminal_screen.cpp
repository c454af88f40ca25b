// Drawing the terminal screen's fixed parts.
#include "terminal/terminal_screen.hpp"

#include <array>
#include <cstring>

namespace korax {

namespace {

// Key and word have separate places because they are drawn in two passes, one for each colour.
struct LegendEntry {
  WindowPlace key_place;
  const char* key;
  WindowPlace word_place;
  const char* word;
};

// Places are column, then row. Each word starts three columns after its key, which leaves one
// blank: F5 at 42 puts History at 45.
constexpr std::array<LegendEntry, 9> kLegend{{
    {{2, 24}, "F1", {5, 24}, "Exit"},
    {{11, 24}, "F2", {14, 24}, "Clear"},
    {{21, 24}, "F3", {24, 24}, "Graphic"},
    {{33, 24}, "F4", {36, 24}, "Help"},
    {{42, 24}, "F5", {45, 24}, "History"},
    {{54, 24}, "F6", {57, 24}, "Copy File"},
    {{68, 24}, "F7", {71, 24}, "Parameter"},
    {{2, 25}, "F8", {5, 25}, "Status"},
    {{13, 25}, "F9", {16, 25}, "Data Table"},
}};

void WriteAt(Korax& k, WindowPlace place, const char* text) {
  k.screen.MoveCursor(place);
  k.screen.WriteText(text);
}

}  // namespace

void WriteToRowEnd(Korax& k, const char* text, std::size_t capacity) {
  // The cursor's own column is still free, hence the + 1: at column 75 of 80 there is room for 6.
  const int room = kScreenColumns - k.screen.CursorColumn() + 1;
  // The capacity is tested before the byte is read, so an array without a terminator is not read
  // past its end.
  for (std::size_t i = 0; i < capacity && text[i] != '\0' && static_cast<int>(i) < room; ++i) {
    k.screen.WriteChar(static_cast<std::uint8_t>(text[i]));
  }
}

void WriteEndToRowEnd(Korax& k, const char* text) {
  constexpr std::size_t kDots = 3;
  const auto room = static_cast<std::size_t>(kScreenColumns - k.screen.CursorColumn() + 1);
  const std::size_t length = std::strlen(text);
  // With room for three or fewer, the dots would leave nothing of the text, so its front is shown
  // instead.
  if (length <= room || room <= kDots) {
    WriteToRowEnd(k, text, length);
    return;
  }
  k.screen.WriteText("...");
  // With room for 61, a text of 70 skips its first 12 bytes and shows the last 58.
  WriteToRowEnd(k, text + length - (room - kDots), room - kDots);
}

namespace {

constexpr int kAxisTailRow = kAxisPrefixPlace.row + 1;

// The prefix from (75, 1); past the right edge it goes on at the left of row 2, as all writing
// does, so two axes that differ behind their sixth character look different. It never leaves
// rows 1 and 2: a line feed typed into it on row 2, or a tail that would wrap again, ends it.
void WriteAxisPrefix(Korax& k) {
  TextScreen& s = k.screen;
  s.MoveCursor(kAxisPrefixPlace);
  for (std::size_t i = 0; i < k.AxisPrefix.size() && k.AxisPrefix[i] != '\0'; ++i) {
    const auto byte = static_cast<std::uint8_t>(k.AxisPrefix[i]);
    if (s.CursorRow() > kAxisTailRow || (s.CursorRow() == kAxisTailRow && byte == kLf)) return;
    s.WriteChar(byte);
  }
}

}  // namespace

void ShowAxisPrefix(Korax& k) {
  // What a longer prefix left on row 2 goes first; nothing else stands on that row.
  k.screen.MoveCursor(1, kAxisTailRow);
  k.screen.ClearToEol();
  WriteAxisPrefix(k);
  if (k.screen.CursorRow() <= kAxisTailRow) k.screen.ClearToEol();
}

void DrawTerminalScreen(Korax& k) {
  k.screen.SetForeground(kBlack);
  k.screen.MoveCursor(27, 1);
  WriteToRowEnd(k, k.WorkingDirectory.data(), k.WorkingDirectory.size());
  WriteAxisPrefix(k);
  for (const LegendEntry& e : kLegend) WriteAt(k, e.word_place, e.word);
  k.screen.SetForeground(kRed);
  WriteAt(k, {1, 1}, "Current Working Directory");
  WriteAt(k, {70, 1}, "Axis");
  for (const LegendEntry& e : kLegend) WriteAt(k, e.key_place, e.key);
}

void DrawLineLabels(Korax& k) {
  k.screen.SetForeground(kRed);
  // Both labels are ten characters long, so what follows either one starts at column 40.
  WriteAt(k, {30, 8}, "Command : ");
  WriteAt(k, {30, 10}, "Answer  : ");
  k.screen.SetForeground(kBlue);
}

void ShowRowSixMessage(Korax& k, const char* text) {
  k.screen.MoveCursor(kMessagePlace);
  k.screen.ClearToEol();
  k.screen.SetForeground(kRed);
  WriteEndToRowEnd(k, text);
  k.screen.SetForeground(kBlue);
}

}  // namespace korax
