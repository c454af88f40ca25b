// The graphics screen as braille symbols in the 80 x 25 cells, for terminals that show no
// pixels: every drawn pixel lights its dot, and the overlay's characters stay text.
#pragma once

#include <array>
#include <cstdint>

#include "console/graphics_screen.hpp"
#include "term/cell_painter.hpp"

namespace korax {

// The pixels under one text cell: the 80 x 25 cells tile the 640 x 350 screen exactly.
inline constexpr int kCellWidthPx = kGraphicsWidth / kScreenColumns;  // 8
inline constexpr int kCellHeightPx = kGraphicsHeight / kScreenRows;   // 14

// One text cell of the symbol picture: a braille character of 2 x 4 dots for the 8 x 14 pixels
// under it, or the overlay's character where it has one.
struct BrailleCell {
  bool text = false;      // the overlay's character is shown instead of dots
  std::uint8_t ch = ' ';  // with text: the code page 437 character
  std::uint8_t attr = 0;  // with text: the overlay cell's attribute
  std::uint8_t dots = 0;  // braille dot bits (bit 0 = dot 1 ... bit 7 = dot 8)
  std::uint8_t fg = 15;   // CGA colour numbers
  std::uint8_t bg = 0;
  char32_t Braille() const { return 0x2800 + dots; }
};

struct BrailleFrame {
  std::array<BrailleCell, kScreenColumns * kScreenRows> cells{};
  // 1-based screen place; out-of-range places read as the first cell.
  const BrailleCell& At(int column, int row) const;
};

// A dot is lit when any pixel in its area shows a colour other than the background, so a
// one-pixel line never vanishes; a cell takes the commonest such colour.
void RenderBraille(const GraphicsScreen& graphics, BrailleFrame& frame);
BrailleFrame RenderBraille(const GraphicsScreen& graphics);

// The symbol picture as the painter's frame: dots in their colours, overlay text as its glyphs.
void FrameFromBraille(const BrailleFrame& braille, TermFrame& frame);

// Overlay characters that show as nothing, so the pixels under them stay visible (in the
// symbol picture and in the pixel one alike).
constexpr bool BlankOverlayCharacter(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

}  // namespace korax
