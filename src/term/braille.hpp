// The graphics screen as braille symbols in the 80 x 25 cells, for terminals that show no
// pixels: every drawn pixel lights its dot, and text written on the screen stays text until a
// line is drawn over it.
#pragma once

#include <array>
#include <cstdint>

#include "screen/graphics_screen.hpp"
#include "term/cell_painter.hpp"

namespace korax {

// One text cell of the symbol picture: a braille character of 2 x 4 dots for the 8 x 14 pixels
// under it, or the character written there.
struct BrailleCell {
  bool text = false;      // the written character is shown instead of dots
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

// Characters that show as nothing, so a cell holding one is drawn as dots.
constexpr bool BlankOverlayCharacter(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// One cell from the screen. A written character is shown as itself while its cell holds just
// its glyph; pixels that differ from the glyph (a line drawn over it later) light dots instead,
// each dot lit when any pixel in its area does, so a one-pixel line never vanishes, in the
// commonest such colour, on the screen's background.
BrailleCell RenderBrailleCell(const GraphicsScreen& graphics, int column, int row);

// Keeps the symbol picture between frames and renders again only the cells drawn on since.
class BrailleRenderer {
 public:
  const BrailleFrame& Render(const GraphicsScreen& graphics);
  void Invalidate() { valid_ = false; }

 private:
  BrailleFrame frame_;
  bool valid_ = false;
  std::uint8_t background_ = 0;
  std::uint64_t seen_ = 0;
};

// The whole picture at once (tests and benches).
BrailleFrame RenderBraille(const GraphicsScreen& graphics);

// The symbol picture as the painter's frame, from `first_row` (1-based) down: dots in their
// colours, written text as its glyphs.
void FrameFromBraille(const BrailleFrame& braille, TermFrame& frame, int first_row = 1);

}  // namespace korax
