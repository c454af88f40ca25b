// The stroked serif font of the title screen: a Hershey font in its .jhf text form, glyphs for
// the printable ASCII characters as strokes in font units (x right, y down, 0 at the centre).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korax {

struct StrokePoint {
  std::int8_t x = 0;
  std::int8_t y = 0;
  bool pen_up = false;  // this entry lifts the pen; x and y carry nothing
};

struct StrokeGlyph {
  std::int8_t left = 0;  // extents: the glyph advances by right - left
  std::int8_t right = 0;
  std::uint32_t first = 0;  // index of its first point in the font's point list
  std::uint32_t count = 0;
};

class StrokeFont {
 public:
  static constexpr int kFirstChar = 32;
  static constexpr int kGlyphCount = 95;  // ' ' to '~'

  // Parses .jhf text: each glyph a 5-character number, a 3-character vertex count (the
  // extents pair included) and that many character pairs, which may run over several lines.
  // The glyphs are taken in file order as ' ' onwards. False (font left empty) when the text
  // is malformed or holds fewer glyphs than the printable ASCII set.
  bool Parse(std::string_view text);
  bool loaded() const { return loaded_; }

  // The glyph of a character; characters outside ' '..'~' draw as '?'.
  const StrokeGlyph& Glyph(std::uint8_t ch) const;
  std::span<const StrokePoint> Points(const StrokeGlyph& glyph) const;

  // Width of a text in font units (the sum of the advances).
  int Advance(std::string_view text) const;
  // The capital height band: top and baseline y of 'H', used for vertical centring.
  int cap_top() const { return cap_top_; }
  int baseline() const { return baseline_; }

 private:
  std::array<StrokeGlyph, kGlyphCount> glyphs_{};
  std::vector<StrokePoint> points_;
  int cap_top_ = 0;
  int baseline_ = 0;
  bool loaded_ = false;
};

}  // namespace korax
