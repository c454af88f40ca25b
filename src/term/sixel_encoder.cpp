// Sixel bands: per band of six pixel rows its commonest colour painted whole, then each other
// colour over it where it lies.
#include "term/sixel_encoder.hpp"

#include <algorithm>
#include <array>

#include "term/append_number.hpp"
#include "term/cga_palette.hpp"

namespace korax {

namespace {

constexpr int kBandRows = 6;
constexpr char kNoDots = '?';  // sixel character 63: no pixel of the six

// Appends `count` copies of a sixel character, run-length coded where that is shorter.
void AppendRun(char ch, int count, std::string& out) {
  if (count >= 4) {
    out.push_back('!');
    AppendNumber(count, out);
    out.push_back(ch);
  } else {
    out.append(static_cast<std::size_t>(count), ch);
  }
}

// One colour's sixel characters across the band, up to the last that has a dot.
void AppendColourPass(const IndexedPicture& picture, int top, int rows, std::uint8_t colour,
                      std::string& out) {
  char run_ch = 0;
  int run = 0;
  int pending_blanks = 0;  // blanks are written only when dots follow them
  for (int x = 0; x < picture.width; ++x) {
    int bits = 0;
    for (int r = 0; r < rows; ++r) {
      if (picture.At(x, top + r) == colour) bits |= 1 << r;
    }
    const char ch = static_cast<char>(kNoDots + bits);
    if (bits == 0) {
      ++pending_blanks;
      continue;
    }
    if (pending_blanks > 0) {
      if (run > 0) AppendRun(run_ch, run, out);
      run = 0;
      AppendRun(kNoDots, pending_blanks, out);
      pending_blanks = 0;
    }
    if (run > 0 && ch == run_ch) {
      ++run;
      continue;
    }
    if (run > 0) AppendRun(run_ch, run, out);
    run_ch = ch;
    run = 1;
  }
  if (run > 0) AppendRun(run_ch, run, out);
}

}  // namespace

void AppendSixel(const IndexedPicture& picture, int height, std::string& out) {
  height = std::clamp(height, 0, picture.height);
  const int width = picture.width;
  // Device control string: pixel aspect 1:1, unspecified pixels left alone (every pixel is
  // given anyway), then the raster attributes with the exact size.
  out += "\x1bP0;1;0q\"1;1;";
  AppendNumber(width, out);
  out.push_back(';');
  AppendNumber(height, out);
  for (int c = 0; c < kCgaColours; ++c) {
    const Rgb& rgb = kCgaPalette[static_cast<std::size_t>(c)];
    out.push_back('#');
    AppendNumber(c, out);
    out += ";2;";
    AppendNumber(SixelPercent(rgb.r), out);
    out.push_back(';');
    AppendNumber(SixelPercent(rgb.g), out);
    out.push_back(';');
    AppendNumber(SixelPercent(rgb.b), out);
  }
  for (int top = 0; top < height; top += kBandRows) {
    const int rows = std::min(kBandRows, height - top);
    std::array<int, kCgaColours> counts{};
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < width; ++x) ++counts[picture.At(x, top + r) & 0x0F];
    }
    // A whole band starts with its commonest colour over all of it, which the others then
    // paint over; a last band of fewer rows paints each colour only where it lies, so nothing
    // is drawn below the picture.
    int base = -1;
    bool painted = false;
    if (rows == kBandRows) {
      base = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
      out.push_back('#');
      AppendNumber(base, out);
      AppendRun('~', width, out);
      painted = true;
    }
    for (int c = 0; c < kCgaColours; ++c) {
      if (c == base || counts[static_cast<std::size_t>(c)] == 0) continue;
      if (painted) out.push_back('$');  // back to the band's left edge
      painted = true;
      out.push_back('#');
      AppendNumber(c, out);
      AppendColourPass(picture, top, rows, static_cast<std::uint8_t>(c), out);
    }
    if (top + kBandRows < height) out.push_back('-');
  }
  out += "\x1b\\";
}

}  // namespace korax
