// A picture of the 16 EGA colours as a sixel image, with the colours in fixed registers.
#pragma once

#include <cstdint>
#include <string>

#include "term/pixel_picture.hpp"

namespace korax {

// A colour channel (0-255) as a sixel register's whole percentage, rounded to the nearest:
// 170 is 67 %, 85 is 33 %, so each channel comes back within 1 of its EGA value.
constexpr int SixelPercent(std::uint8_t channel) { return (channel * 100 + 127) / 255; }

// Appends the first `height` rows of the picture (all when larger) as one sixel image: the
// 16 colours in registers 0-15 (the same in every image, so a terminal's colours never change
// between frames), 1:1 pixels, run-length coded, and no graphics new line after the last band,
// so the cursor ends on the image's last text row.
void AppendSixel(const IndexedPicture& picture, int height, std::string& out);

}  // namespace korax
