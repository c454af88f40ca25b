// Scaling the graphics screen to the terminal's cell grid, colour numbers only.
#include "term/pixel_picture.hpp"

#include <algorithm>

namespace korax {

// Maps each output pixel to its footprint on the graphics screen and searches that row by row,
// keeping the first pixel that differs visibly from the background.
void ScalePicture(const GraphicsScreen& graphics, int width, int height, IndexedPicture& out) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const std::uint8_t background = graphics.background & 0x0F;
  std::size_t at = 0;
  for (int ty = 0; ty < height; ++ty) {
    const Footprint rows = FootprintOf(ty, height, kGraphicsHeight);
    for (int tx = 0; tx < width; ++tx) {
      const Footprint columns = FootprintOf(tx, width, kGraphicsWidth);
      std::uint8_t colour = background;
      // The break below leaves only the inner loop; the colour test here then ends the search over
      // the remaining rows.
      for (int y = rows.first; y < rows.last && colour == background; ++y) {
        const auto row = graphics.Row(y);
        for (int x = columns.first; x < columns.last; ++x) {
          const std::uint8_t value = row[static_cast<std::size_t>(x)];
          // Value 0 is shown as the background, so both it and the background's own number are
          // passed over.
          if (value != 0 && value != background) {
            colour = value;
            break;
          }
        }
      }
      out.pixels[at++] = colour;
    }
  }
}

}  // namespace korax
