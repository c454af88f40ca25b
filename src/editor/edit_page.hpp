// What the editors' pages share: their colours, the blank page with its key legend, the
// highlighted row and the echo on it, the note on values held back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "korax.hpp"
#include "values/value_table.hpp"

namespace korax {

inline constexpr std::uint8_t kPageAttribute = 0x1F;    // white on blue
inline constexpr std::uint8_t kLegendAttribute = 0x2F;  // white on green
// The rows a page's entries stand on; the highlight changes none below them.
inline constexpr int kEditRows = 22;
inline constexpr int kLegendRow = 25;

// Clears the screen in white on blue and writes the legend's texts one after the other from
// column 1 of row 25 in white on green; white on blue is set again, the cursor stays behind
// the legend.
void ShowLegendPage(Korax& k, std::span<const std::string_view> legend);

// Add or take 0x10 from the attribute of every cell of a screen row from 1 to 22 (the
// background one colour up or down); other rows are left alone. The cursor does not move.
void HighlightRow(Korax& k, int row);
void UnhighlightRow(Korax& k, int row);
// Why the values just read are held back from F2, on row 24 (HeldNoteText); nothing when none
// is. The cursor is left behind the note.
void NoteHeldValues(Korax& k, const ValueTable& table);

// An editor's echo on its highlighted row: the byte (a character or a backspace) written in
// white on green, the rest of the row cleared in the same colours, then white on blue again.
void WriteOnCursorRow(Korax& k, std::uint8_t byte);

}  // namespace korax
