// Screen pictures: what the 80 x 25 text screen (or a rectangle of it) should show, written in a
// test as rows of text and rows of attribute letters, and the difference shown row beside row
// when the screen is not like its picture.
//
//   const Picture menu{
//       .text = R"(
//   ---- help ----
//   | F1: exit   |
//   )",
//       .attributes = R"(
//   c
//   c
//   )",
//       .legend = {{'c', 0x31}},
//       .cursor = Place{40, 8},
//       .area = {20, 4, 33, 5},
//   };
//   EXPECT_TRUE(ScreenShows(screen, menu));
//
// Keep a picture in a variable of its own: EXPECT_TRUE prints its argument's source text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/place.hpp"
#include "screen/text_screen.hpp"

namespace korax::testing {

// The letters of a picture's attribute map, each standing for one attribute. In a map, '.' is
// a cell whose attribute the test does not care about.
using Legend = std::vector<std::pair<char, std::uint8_t>>;

// A rectangle of screen places, 1-based and inclusive.
struct Area {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kScreenRows;
  int columns() const { return right - left + 1; }
  int rows() const { return bottom - top + 1; }
};
// Whole rows of the screen.
inline Area Rows(int top, int bottom) { return {1, top, kScreenColumns, bottom}; }

// What the screen should show over an area, the whole screen unless told otherwise.
// - text: one line per row of the area, the characters as the user sees them (the code page
//   437 glyphs in UTF-8); a line ends in blanks up to the area's right edge. A line break right
//   after the opening R"( and one before the closing )" start and end no row.
// - attributes: one line of legend letters per row, or nothing where attributes do not matter;
//   a line goes on with its last letter up to the right edge, and a single line holds for
//   every row.
// - cursor: the hardware cursor's screen place, where it matters.
struct Picture {
  std::string text;
  std::string attributes = {};
  Legend legend = {};
  std::optional<Place> cursor = std::nullopt;
  Area area = {};
};

// A screen as shown: each cell's glyph and attribute (-1 where the cell shows none of the PC's
// attributes), row by row, and the cursor.
struct ShownCell {
  char32_t glyph = U' ';
  int attr = -1;
  // A terminal's blank shows only its background: its foreground is not compared.
  bool shows_foreground = true;
};
struct Shown {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  std::vector<ShownCell> cells;
  std::optional<Place> cursor;
  // 1-based; a place off the screen shows nothing.
  ShownCell At(int column, int row) const;
};
Shown ShownOn(const TextScreen& screen);

// Whether the screen shows the picture; if not, which cells differ, row beside row, and the
// shown area as a picture (to paste when a golden is written or changed on purpose).
::testing::AssertionResult ScreenShows(const Shown& shown, const Picture& picture);
inline ::testing::AssertionResult ScreenShows(const TextScreen& screen, const Picture& picture) {
  return ScreenShows(ShownOn(screen), picture);
}

// Whether two screens have the same characters and attributes in every cell (the cursor is
// not compared), with the same account of the difference.
::testing::AssertionResult SameScreen(const TextScreen& shown, const TextScreen& expected);

}  // namespace korax::testing
