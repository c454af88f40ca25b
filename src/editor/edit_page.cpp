// The editors' pages: legend, row highlight, echo on the highlighted row, the held note.
#include "editor/edit_page.hpp"

#include <array>

#include "dialogs/prompt_row.hpp"
#include "values/held_values.hpp"

namespace korax {

namespace {

constexpr std::size_t kRowBytes = 2 * kScreenColumns;

// Adds `delta` to the attribute of every cell of screen row `row`, through a saved row.
void ShiftRowAttributes(Korax& k, int row, int delta) {
  if (row < 1 || row > kEditRows) return;
  std::array<std::uint8_t, kRowBytes> cells{};
  if (!k.screen.SaveRect(1, row, kScreenColumns, row, cells)) return;
  for (std::size_t i = 1; i < cells.size(); i += 2) {
    cells[i] = static_cast<std::uint8_t>(cells[i] + delta);
  }
  k.screen.RestoreRect(1, row, kScreenColumns, row, cells);
}

}  // namespace

void ShowLegendPage(Korax& k, std::span<const std::string_view> legend) {
  TextScreen& s = k.screen;
  s.SetAttribute(kPageAttribute);
  s.ClearWindow();
  s.MoveCursor(1, kLegendRow);
  s.SetAttribute(kLegendAttribute);
  for (const std::string_view text : legend) s.WriteText(text);
  s.SetAttribute(kPageAttribute);
}

void HighlightRow(Korax& k, int row) { ShiftRowAttributes(k, row, 0x10); }

void UnhighlightRow(Korax& k, int row) { ShiftRowAttributes(k, row, -0x10); }

void NoteHeldValues(Korax& k, const ValueTable& table) {
  constexpr std::size_t kRoom = kScreenColumns - 1;  // short of the last column
  std::array<char, kScreenColumns + 1> text{};
  const std::string_view note = HeldNoteText(k.line.step, table, kRoom, text);
  if (!note.empty()) PromptRow(k, note);
}

void WriteOnCursorRow(Korax& k, std::uint8_t byte) {
  k.screen.SetAttribute(kLegendAttribute);
  k.screen.WriteChar(byte);
  k.screen.ClearToEol();
  k.screen.SetAttribute(kPageAttribute);
}

}  // namespace korax
