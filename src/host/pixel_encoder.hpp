// The graphics screen as pixels on a terminal (sixel or kitty, encoded by chafa), with the
// overlay's text drawn in the PC font.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/bitmap_font.hpp"
#include "console/graphics_screen.hpp"

namespace korax {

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

}  // namespace korax
