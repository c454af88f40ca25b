// A terminal screen read back through libvterm, as a screen picture compares it: each cell's
// glyph, and its two colours as the PC attribute drawn in them (on a 256-colour terminal the
// front end draws the CGA colours as their nearest xterm entries); of a blank only the
// background, the one colour it shows. A test that includes this links the libvterm reader.
#pragma once

#include "e2e/vterm_harness.hpp"
#include "support/screen_picture.hpp"
#include "term/cga_palette.hpp"

namespace korax::testing {

// The CGA colour drawn as this xterm palette entry; -1 for any other colour.
inline int CgaColourOf(const e2e::CellColour& colour) {
  for (int cga = 0; cga < kCgaColours; ++cga) {
    if (kCgaToXterm256[static_cast<std::size_t>(cga)] == colour.index) return cga;
  }
  return -1;
}

inline Shown ShownOn(const e2e::VtermReader& screen) {
  Shown shown;
  shown.columns = screen.columns();
  shown.rows = screen.rows();
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const char32_t glyph = screen.Glyph(column, row);
      const bool blank = glyph == U' ';
      // A blank's foreground is whatever the pen had: not drawn, so taken as black.
      const int fg = blank ? 0 : CgaColourOf(screen.Foreground(column, row));
      const int bg = CgaColourOf(screen.Background(column, row));
      shown.cells.push_back({glyph, fg < 0 || bg < 0 ? -1 : bg << 4 | fg, !blank});
    }
  }
  const auto [column, row] = screen.Cursor();
  shown.cursor = Place{column, row};
  return shown;
}

inline ::testing::AssertionResult ScreenShows(const e2e::VtermReader& screen,
                                              const Picture& picture) {
  return ScreenShows(ShownOn(screen), picture);
}

}  // namespace korax::testing
