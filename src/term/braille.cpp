// Braille symbols for the graphics screen.
#include "term/braille.hpp"

#include "text/cp437.hpp"

namespace korax {

namespace {

// Pixel rows of the four dot rows in a 14-pixel cell: 4, 3, 3, 4, symmetric about its middle.
constexpr std::array<int, 5> kDotRowStart = {0, 4, 7, 10, 14};
// Braille dot bits by dot row and column.
constexpr std::array<std::array<std::uint8_t, 2>, 4> kDotBit = {
    {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}}};

}  // namespace

// Cells lie row by row from the top left, so place (80, 25) is index 24 * 80 + 79 = 1999, the last
// one.
const BrailleCell& BrailleFrame::At(int column, int row) const {
  if (column < 1 || row < 1 || column > kScreenColumns || row > kScreenRows) return cells[0];
  return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// One pass over the cell's pixels both sets the dots and counts their colours; whether the cell is
// text is decided only afterwards, because a single foreign pixel is enough to turn it into dots.
BrailleCell RenderBrailleCell(const GraphicsScreen& graphics, int column, int row) {
  BrailleCell cell;
  const std::uint8_t background = graphics.background & 0x0F;
  cell.bg = background;
  const Cell& written = graphics.overlay().At(column, row);
  const bool text = !BlankOverlayCharacter(written.ch);
  const std::uint8_t text_colour = written.attr & 0x0F;
  const BitmapFont& font = graphics.text_font;
  // Indexed directly by pixel colour, so pixel values must stay below 16.
  std::array<int, 16> counts{};
  for (int dot_row = 0; dot_row < 4; ++dot_row) {
    // Each start is also the end of the dot row before it: pixel rows 4, 5 and 6 light dot row 1.
    for (int y = kDotRowStart[static_cast<std::size_t>(dot_row)];
         y < kDotRowStart[static_cast<std::size_t>(dot_row) + 1]; ++y) {
      const auto pixels =
          graphics.Row((row - 1) * kCellHeightPx + y)
              .subspan(static_cast<std::size_t>((column - 1) * kCellWidthPx), kCellWidthPx);
      for (int x = 0; x < kCellWidthPx; ++x) {
        const std::uint8_t value = pixels[static_cast<std::size_t>(x)];
        // Pixel 0 takes the background's colour, so colour 0 is never counted below.
        const std::uint8_t shown = value == 0 ? background : value;
        if (shown == background) continue;
        // The glyph's own pixels are the character, shown as text.
        if (text && font.Lit(written.ch, x, y) && shown == text_colour) continue;
        ++counts[shown];
        cell.dots |= kDotBit[static_cast<std::size_t>(dot_row)][x < 4 ? 0 : 1];
      }
    }
  }
  // Glyph pixels that were painted over in the background colour light no dot, so such a cell
  // still shows its character.
  if (cell.dots == 0 && text) {
    cell.text = true;
    cell.ch = written.ch;
    cell.attr = written.attr;
    cell.fg = text_colour;
    return cell;
  }
  // A tie keeps the lower colour number: with five pixels each of 4 and 12, the dots are drawn in
  // 4.
  int best = 0;
  for (int c = 1; c < 16; ++c) {
    if (counts[static_cast<std::size_t>(c)] > counts[static_cast<std::size_t>(best)]) best = c;
  }
  // With nothing counted the foreground keeps its default of 15.
  if (counts[static_cast<std::size_t>(best)] > 0) cell.fg = static_cast<std::uint8_t>(best);
  return cell;
}

const BrailleFrame& BrailleRenderer::Render(const GraphicsScreen& graphics) {
  // A new background changes how every 0 pixel looks, whatever the cell versions say.
  const bool all = !valid_ || graphics.background != background_;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Versions are compared without noting which screen they came from, so call Invalidate
      // before rendering a different one.
      if (!all && graphics.CellVersion(column, row) <= seen_) continue;
      frame_.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))] =
          RenderBrailleCell(graphics, column, row);
    }
  }
  valid_ = true;
  background_ = graphics.background;
  seen_ = graphics.picture_version();
  return frame_;
}

// Returns a copy, since the renderer and its frame end with this call.
BrailleFrame RenderBraille(const GraphicsScreen& graphics) {
  BrailleRenderer renderer;
  return renderer.Render(graphics);
}

void FrameFromBraille(const BrailleFrame& braille, TermFrame& frame, int first_row) {
  const int first = first_row < 1 ? 1 : (first_row > kScreenRows ? kScreenRows : first_row);
  // Cells above the first row keep what the frame held: from row 3, writing starts at index 160.
  for (std::size_t i = static_cast<std::size_t>(first - 1) * kScreenColumns; i < frame.size();
       ++i) {
    const BrailleCell& cell = braille.cells[i];
    if (cell.text) {
      // On the screen's background, as the BIOS draws text in graphics mode.
      frame[i] = {Cp437ToUnicode(cell.ch), static_cast<std::uint8_t>(cell.fg & 15),
                  static_cast<std::uint8_t>(cell.bg & 15)};
    } else {
      // An empty braille cell is a space: one byte instead of three.
      frame[i] = {cell.dots == 0 ? U' ' : cell.Braille(), static_cast<std::uint8_t>(cell.fg & 15),
                  static_cast<std::uint8_t>(cell.bg & 15)};
    }
  }
}

}  // namespace korax
