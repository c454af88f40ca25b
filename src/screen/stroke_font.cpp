// Reading a Hershey .jhf font into glyph extents and stroke points.
#include "screen/stroke_font.hpp"

#include <algorithm>
#include <climits>

namespace korax {

namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  void SkipLineBreaks() {
    while (!AtEnd() && (text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
  }
  // The next character of a glyph's record, continuing across line breaks.
  bool Next(char& ch) {
    SkipLineBreaks();
    if (AtEnd()) return false;
    ch = text_[pos_++];
    return true;
  }
  // A fixed-width number field on the current line (spaces allowed around the digits).
  bool Field(int width, int& value) {
    if (pos_ + static_cast<std::size_t>(width) > text_.size()) return false;
    value = 0;
    bool digits = false;
    for (int i = 0; i < width; ++i) {
      const char ch = text_[pos_++];
      if (ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        digits = true;
      } else if (ch != ' ') {
        return false;
      }
    }
    return digits;
  }
  // Rest of the line: only trailing blanks are allowed after the last pair.
  bool EndOfRecord() {
    while (!AtEnd() && text_[pos_] == ' ') ++pos_;
    return AtEnd() || text_[pos_] == '\n' || text_[pos_] == '\r';
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool Coordinate(char ch, std::int8_t& out) {
  if (ch < ' ' || ch > '~') return false;
  out = static_cast<std::int8_t>(ch - 'R');
  return true;
}

}  // namespace

bool StrokeFont::Parse(std::string_view text) {
  loaded_ = false;
  points_.clear();
  glyphs_ = {};
  Cursor in(text);
  for (int g = 0; g < kGlyphCount; ++g) {
    in.SkipLineBreaks();
    int number = 0, count = 0;
    if (!in.Field(5, number) || !in.Field(3, count) || count < 1) return false;
    char a = 0, b = 0;
    if (!in.Next(a) || !in.Next(b)) return false;
    StrokeGlyph& glyph = glyphs_[static_cast<std::size_t>(g)];
    if (!Coordinate(a, glyph.left) || !Coordinate(b, glyph.right)) return false;
    glyph.first = static_cast<std::uint32_t>(points_.size());
    for (int i = 1; i < count; ++i) {
      if (!in.Next(a) || !in.Next(b)) return false;
      StrokePoint point;
      if (a == ' ' && b == 'R') {
        point.pen_up = true;
      } else if (!Coordinate(a, point.x) || !Coordinate(b, point.y)) {
        return false;
      }
      points_.push_back(point);
    }
    glyph.count = static_cast<std::uint32_t>(points_.size()) - glyph.first;
    if (!in.EndOfRecord()) return false;
  }

  // The capital band from 'H'; a font without strokes there centres on its middle line.
  int top = INT_MAX, bottom = INT_MIN;
  for (const StrokePoint& p : Points(Glyph('H'))) {
    if (p.pen_up) continue;
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  cap_top_ = top == INT_MAX ? 0 : top;
  baseline_ = bottom == INT_MIN ? 0 : bottom;
  loaded_ = true;
  return true;
}

const StrokeGlyph& StrokeFont::Glyph(std::uint8_t ch) const {
  int index = ch - kFirstChar;
  if (index < 0 || index >= kGlyphCount) index = '?' - kFirstChar;
  return glyphs_[static_cast<std::size_t>(index)];
}

std::span<const StrokePoint> StrokeFont::Points(const StrokeGlyph& glyph) const {
  if (glyph.first > points_.size() || glyph.count > points_.size() - glyph.first) return {};
  return std::span<const StrokePoint>(points_).subspan(glyph.first, glyph.count);
}

int StrokeFont::Advance(std::string_view text) const {
  int width = 0;
  for (char ch : text) {
    const StrokeGlyph& glyph = Glyph(static_cast<std::uint8_t>(ch));
    width += glyph.right - glyph.left;
  }
  return width;
}

}  // namespace korax
