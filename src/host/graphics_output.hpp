// Showing the graphics screen on a terminal: as braille symbols in the 80 x 25 cells, or as
// pixels (sixel or kitty, encoded by chafa) with the overlay's text drawn in the PC font.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/bitmap_font.hpp"
#include "console/graphics_screen.hpp"

namespace korax {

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

enum class PixelProtocol { kSixel, kKitty };

// Keeps the PC font, the composed picture and chafa's canvas between frames.
class PixelEncoder {
 public:
  PixelEncoder();
  ~PixelEncoder();
  PixelEncoder(const PixelEncoder&) = delete;
  PixelEncoder& operator=(const PixelEncoder&) = delete;

  // The picture as RGB bytes, width x height, row by row: the framebuffer in the EGA colours
  // with the overlay's non-blank cells drawn over it in the 8 x 14 font (cell background in the
  // screen's background colour, as the BIOS draws text in graphics mode). Each output pixel
  // takes the first non-background colour of the block it covers, so thin lines survive a
  // smaller picture and a larger one stays sharp in the exact colours.
  std::span<const std::uint8_t> Compose(const GraphicsScreen& graphics, int width = kGraphicsWidth,
                                        int height = kGraphicsHeight);

  // The terminal sequence that shows the picture over the 80 x 25 cells, `width_px` x
  // `height_px` being their size in pixels (best a multiple of 80 x 25).
  std::string Encode(const GraphicsScreen& graphics, PixelProtocol protocol, int width_px,
                     int height_px);

  bool has_font() const { return font_.loaded(); }

 private:
  struct Chafa;
  BitmapFont font_;
  std::vector<std::uint8_t> indices_;  // colour numbers with the overlay drawn in
  std::vector<std::uint8_t> rgb_;
  std::unique_ptr<Chafa> chafa_;
};

// Through one encoder kept for the program's run.
std::string EncodeSixel(const GraphicsScreen& graphics, int width_px, int height_px);
std::string EncodeKitty(const GraphicsScreen& graphics, int width_px, int height_px);

}  // namespace korax
