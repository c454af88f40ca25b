// The graphics screen scaled to a terminal's cell grid as colour numbers, without blending, for
// the pixel encoders.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/graphics_screen.hpp"

namespace korax {

// A picture of colour numbers (0-15), width x height, row by row.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  // 0 outside the picture.
  std::uint8_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The source pixels [first, last) that output pixel `index` of `size` covers along an axis of
// `source` pixels: every source pixel goes to exactly one output pixel when shrinking, and each
// output pixel takes exactly one source pixel when growing (whole-pixel replication).
struct Footprint {
  int first = 0;
  int last = 0;
};
constexpr Footprint FootprintOf(int index, int size, int source) {
  const int first = static_cast<int>(static_cast<long long>(index) * source / size);
  const int next = static_cast<int>(static_cast<long long>(index + 1) * source / size);
  return {first, next > first ? next : first + 1};
}

// The colours the graphics screen shows (pixel value 0 as the background colour) at width x
// height (each at least 1; the sizes are the terminal's 80 x 25 cells in pixels): each output
// pixel takes the first colour other than the background in its footprint, or the background,
// so every output pixel is one of the 16 colours and a one-pixel line never vanishes.
void ScalePicture(const GraphicsScreen& graphics, int width, int height, IndexedPicture& out);

}  // namespace korax
