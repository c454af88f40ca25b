// The 8 x 14 PC character font that draws text on the graphics screen: 256 glyphs in code page
// 437 order, read from a PSF console font (mapped through its Unicode table when it has one).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace korax {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

class BitmapFont {
 public:
  using Rows = std::array<std::uint8_t, kGlyphHeight>;  // bit 7 is the leftmost pixel

  // Reads PSF1 or PSF2 data (already unpacked) of an 8 x 14 font. False, font left empty, when
  // the data is not such a font. Characters the font lacks stay blank.
  bool Parse(std::span<const std::uint8_t> data);
  // Tries the console font files in turn (see font_files); false when none would load.
  bool LoadDefault();
  bool loaded() const { return loaded_; }

  const Rows& Glyph(std::uint8_t ch) const { return glyphs_[ch]; }
  bool Lit(std::uint8_t ch, int x, int y) const {
    if (x < 0 || y < 0 || x >= kGlyphWidth || y >= kGlyphHeight) return false;
    return (glyphs_[ch][static_cast<std::size_t>(y)] & (0x80U >> x)) != 0;
  }

 private:
  std::array<Rows, 256> glyphs_{};
  bool loaded_ = false;
};

}  // namespace korax
