// Braille symbols for the graphics screen.
#include "term/braille.hpp"

#include "term/cp437.hpp"

namespace korax {

namespace {

// Pixel rows of the four dot rows in a 14-pixel cell: 4, 3, 3, 4, symmetric about its middle.
constexpr std::array<int, 5> kDotRowStart = {0, 4, 7, 10, 14};
// Braille dot bits by dot row and column.
constexpr std::array<std::array<std::uint8_t, 2>, 4> kDotBit = {
    {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}}};

}  // namespace

const BrailleCell& BrailleFrame::At(int column, int row) const {
  if (column < 1 || row < 1 || column > kScreenColumns || row > kScreenRows) return cells[0];
  return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

void RenderBraille(const GraphicsScreen& graphics, BrailleFrame& frame) {
  const std::uint8_t background = graphics.background & 0x0F;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      BrailleCell& cell = frame.cells[static_cast<std::size_t>(row * kScreenColumns + column)];
      cell = BrailleCell{};
      cell.bg = background;
      const Cell& over = graphics.overlay().At(column + 1, row + 1);
      if (!BlankOverlayCharacter(over.ch)) {
        cell.text = true;
        cell.ch = over.ch;
        cell.attr = over.attr;
        cell.fg = over.attr & 0x0F;
        continue;
      }
      std::array<int, 16> counts{};
      for (int dot_row = 0; dot_row < 4; ++dot_row) {
        for (int y = kDotRowStart[static_cast<std::size_t>(dot_row)];
             y < kDotRowStart[static_cast<std::size_t>(dot_row) + 1]; ++y) {
          const auto pixels =
              graphics.Row(row * kCellHeightPx + y)
                  .subspan(static_cast<std::size_t>(column * kCellWidthPx), kCellWidthPx);
          for (int x = 0; x < kCellWidthPx; ++x) {
            const std::uint8_t value = pixels[static_cast<std::size_t>(x)];
            const std::uint8_t shown = value == 0 ? background : value;
            if (shown == background) continue;
            ++counts[shown];
            cell.dots |= kDotBit[static_cast<std::size_t>(dot_row)][x < 4 ? 0 : 1];
          }
        }
      }
      int best = 0;
      for (int c = 1; c < 16; ++c) {
        if (counts[static_cast<std::size_t>(c)] > counts[static_cast<std::size_t>(best)]) best = c;
      }
      if (counts[static_cast<std::size_t>(best)] > 0) cell.fg = static_cast<std::uint8_t>(best);
    }
  }
}

BrailleFrame RenderBraille(const GraphicsScreen& graphics) {
  BrailleFrame frame;
  RenderBraille(graphics, frame);
  return frame;
}

void FrameFromBraille(const BrailleFrame& braille, TermFrame& frame) {
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const BrailleCell& cell = braille.cells[i];
    if (cell.text) {
      frame[i] = TermCellOf(Cp437ToUnicode(cell.ch), cell.attr);
    } else {
      // An empty braille cell is a space: one byte instead of three.
      frame[i] = {cell.dots == 0 ? U' ' : cell.Braille(), static_cast<std::uint8_t>(cell.fg & 15),
                  static_cast<std::uint8_t>(cell.bg & 15)};
    }
  }
}

}  // namespace korax
