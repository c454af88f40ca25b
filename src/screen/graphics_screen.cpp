// Text on the graphics screen: characters drawn into the framebuffer as the BIOS draws them.
#include "screen/graphics_screen.hpp"

#include <algorithm>

namespace korax {

void GraphicsScreen::DrawCharacter(Place place, std::uint8_t ch, std::uint8_t attr) {
  const int left = (place.column - 1) * kCellWidthPx;
  const int top = (place.row - 1) * kCellHeightPx;
  const std::uint8_t foreground = attr & 0x0F;
  for (int y = 0; y < kCellHeightPx; ++y) {
    for (int x = 0; x < kCellWidthPx; ++x) {
      SetPixel(left + x, top + y, text_font.Lit(ch, x, y) ? foreground : 0);
    }
  }
}

void GraphicsScreen::ScrollUpOneRow() {
  constexpr std::size_t kRowPixels = static_cast<std::size_t>(kGraphicsWidth) * kCellHeightPx;
  std::copy(pixels_.begin() + kRowPixels, pixels_.end(), pixels_.begin());
  std::fill(pixels_.end() - kRowPixels, pixels_.end(), std::uint8_t{0});
  Touch();
}

void GraphicsScreen::Teletype(std::uint8_t byte) {
  const Place at = overlay_.HardwareCursor();
  if (byte == 9) {  // the spaces a tab stands for are drawn like any others
    const int spaces = 8 - (at.column - 1) % 8;
    for (int i = 0; i < spaces; ++i) Teletype(' ');
    return;
  }
  const bool prints = byte != 13 && byte != 10 && byte != 8 && byte != 7;
  const bool scrolls =
      at.row == kScreenRows && (byte == 10 || (prints && at.column == kScreenColumns));
  // The glyph is drawn where the cursor is before the text moves on, keeping the cell's
  // attribute as the teletype does.
  if (prints) DrawCharacter(at, byte, overlay_.At(at).attr);
  overlay_.Teletype(byte);
  if (scrolls) ScrollUpOneRow();
  ++version_;
}

void GraphicsScreen::ClearText() {
  const Place cursor = overlay_.HardwareCursor();
  overlay_.SetWindow(1, 1, kScreenColumns, kScreenRows);
  overlay_.ClearWindow();
  overlay_.MoveCursor(cursor.column, cursor.row);
  Touch();
}

}  // namespace korax
