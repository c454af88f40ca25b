// The 16 CGA/EGA colours as RGB, and where they land in the xterm 256-colour and ANSI palettes.
#pragma once

#include <array>
#include <cstdint>

namespace korax {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr int kCgaColours = 16;

// The true colours of the PC's text and EGA graphics palette, by colour number.
inline constexpr std::array<Rgb, kCgaColours> kCgaPalette = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

// The fixed part of the xterm 256-colour palette (16-255: the 6x6x6 cube and the grey ramp).
// The first 16 entries follow the user's theme, so they are never used for exact colours.
constexpr Rgb Xterm256Rgb(int index) {
  if (index >= 232 && index <= 255) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  if (index < 16 || index > 255) return {};
  constexpr std::array<std::uint8_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  return {kLevels[static_cast<std::size_t>(cube / 36)],
          kLevels[static_cast<std::size_t>(cube / 6 % 6)],
          kLevels[static_cast<std::size_t>(cube % 6)]};
}

// The theme-independent xterm palette entry (16-255) nearest to a colour.
constexpr int NearestXterm256(Rgb colour) {
  int best = 16;
  long best_distance = -1;
  for (int index = 16; index <= 255; ++index) {
    const Rgb entry = Xterm256Rgb(index);
    const long dr = entry.r - colour.r, dg = entry.g - colour.g, db = entry.b - colour.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

// CGA colour number -> nearest xterm 256-colour entry.
inline constexpr std::array<std::uint8_t, kCgaColours> kCgaToXterm256 = [] {
  std::array<std::uint8_t, kCgaColours> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<std::uint8_t>(NearestXterm256(kCgaPalette[i]));
  }
  return table;
}();

// CGA colour number -> ANSI colour number: the PC counts blue as bit 0, ANSI counts red as bit 0.
inline constexpr std::array<std::uint8_t, kCgaColours> kCgaToAnsi = {0, 4,  2,  6,  1, 5,  3,  7,
                                                                     8, 12, 10, 14, 9, 13, 11, 15};

}  // namespace korax
