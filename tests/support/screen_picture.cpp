#include "support/screen_picture.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace korax::testing {

namespace {

// A cell as the picture has it: the glyph, and the attribute or -1 for any.
struct Expected {
  // The defaults are what a picture leaves unsaid: a blank past the end of a text line, and any
  // attribute where no map is given.
  char32_t glyph = U' ';
  int attr = -1;
};

// What the screen is compared with over an area.
struct Expectation {
  Area area;
  std::vector<Expected> cells;  // row by row over the area
  // Borrowed, not owned: the legend of the picture, or the local one in SameScreen, has to outlive
  // this object.
  const Legend* legend = nullptr;
  std::optional<Place> cursor;
  // Takes screen places, not offsets, and does not check them. In an area with left 20, top 4 and
  // 14 columns, place (21, 5) is index 1 * 14 + 1 = 15.
  const Expected& At(int column, int row) const {
    return cells[static_cast<std::size_t>((row - area.top) * area.columns() +
                                          (column - area.left))];
  }
};

// The lines of a raw string, without the line break right after its opening and the one
// before its closing.
std::vector<std::string_view> Lines(std::string_view text) {
  // One break at most goes from each end, so a further empty line counts as a row.
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::vector<std::string_view> lines;
  // The rest is pushed before the test for the end, so even an empty text gives one empty line.
  // The views point into the caller's string and are valid only as long as it is.
  for (;;) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// The code points of a line of UTF-8; false for a line that is not UTF-8.
bool Decode(std::string_view line, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    // The lead byte tells how many continuation bytes follow; -1 marks a continuation byte
    // standing where a lead should be.
    const int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // The last byte of the sequence has index i + more, so a sequence cut off by the end of the
    // line fails here, before the loop below reads past it.
    if (more < 0 || i + static_cast<std::size_t>(more) >= line.size()) return false;
    // The mask keeps the lead's payload bits, and each continuation byte adds six more. For E2 94
    // 80, more is 2 and the mask 0x0F: 0x2, then 0x94, then 0x2500.
    char32_t ch = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(line[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      ch = (ch << 6) | (next & 0x3F);
    }
    out.push_back(ch);
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

std::string PlaceText(int column, int row) {
  return "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

// Prints the low byte only, so -1 would read as 0xFF; PictureText words a missing attribute itself
// for that reason.
std::string Hex(int attr) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[(attr >> 4) & 0xF], kDigits[attr & 0xF]};
}

// Refuses reversed areas too, so columns() and rows() are at least 1 once this holds.
bool AreaFits(const Area& area, int columns, int rows) {
  return area.left >= 1 && area.top >= 1 && area.left <= area.right && area.top <= area.bottom &&
         area.right <= columns && area.bottom <= rows;
}

// The picture's cells, or what is wrong with the picture.
std::optional<std::string> Parse(const Picture& picture, Expectation& out) {
  const Area& area = picture.area;
  // Area, cells and legend are set before the first return, since ScreenShows passes them on to
  // PictureText even when the picture is faulty.
  out.area = area;
  out.cells.assign(static_cast<std::size_t>(area.columns() * area.rows()), Expected{});
  out.legend = &picture.legend;
  out.cursor = picture.cursor;
  const std::vector<std::string_view> text = Lines(picture.text);
  if (static_cast<int>(text.size()) != area.rows()) {
    return "the picture has " + std::to_string(text.size()) + " text rows for an area of " +
           std::to_string(area.rows());
  }
  std::u32string glyphs;
  for (int r = 0; r < area.rows(); ++r) {
    if (!Decode(text[static_cast<std::size_t>(r)], glyphs)) {
      return "text row " + std::to_string(area.top + r) + " is not UTF-8";
    }
    if (static_cast<int>(glyphs.size()) > area.columns()) {
      return "text row " + std::to_string(area.top + r) + " is wider than the area's " +
             std::to_string(area.columns()) + " columns";
    }
    for (std::size_t c = 0; c < glyphs.size(); ++c) {
      // Only the glyphs present are written; the rest of a short row keeps the blanks assigned
      // above.
      out.cells[static_cast<std::size_t>(r * area.columns()) + c].glyph = glyphs[c];
    }
  }
  // Without a map the attributes stay at -1, and Compare accepts whatever the screen has.
  if (picture.attributes.empty()) return std::nullopt;
  std::vector<std::string_view> map = Lines(picture.attributes);
  if (map.size() == 1) map.assign(static_cast<std::size_t>(area.rows()), map.front());
  if (static_cast<int>(map.size()) != area.rows()) {
    return "the picture has " + std::to_string(map.size()) + " attribute rows for an area of " +
           std::to_string(area.rows());
  }
  for (int r = 0; r < area.rows(); ++r) {
    const std::string_view letters = map[static_cast<std::size_t>(r)];
    if (letters.empty() || static_cast<int>(letters.size()) > area.columns()) {
      return "attribute row " + std::to_string(area.top + r) + " has " +
             std::to_string(letters.size()) + " letters for " + std::to_string(area.columns()) +
             " columns";
    }
    for (int c = 0; c < area.columns(); ++c) {
      // Past its end a row goes on with its last letter: "ab" over four columns reads a, b, b, b.
      // The empty row was refused above, so size() - 1 cannot wrap round.
      const char letter = letters[std::min(static_cast<std::size_t>(c), letters.size() - 1)];
      int attr = -1;
      if (letter != '.') {
        // The whole legend is walked, so the last entry for a repeated letter wins. Legend values
        // are unsigned bytes, hence a negative result can only mean that the letter was not found.
        for (const auto& [l, a] : picture.legend) attr = l == letter ? a : attr;
        if (attr < 0) return std::string("the letter '") + letter + "' is not in the legend";
      }
      out.cells[static_cast<std::size_t>(r * area.columns() + c)].attr = attr;
    }
  }
  return std::nullopt;
}

// The legend's letter for an attribute; '?' for one not in it.
char LetterOf(int attr, const Legend& legend) {
  // The first entry wins when two letters share an attribute. A cell without an attribute (-1)
  // equals no legend value and gets '?'.
  for (const auto& [letter, a] : legend) {
    if (a == attr) return letter;
  }
  return '?';
}

// One row of a side, between bars so that its blanks show.
std::string Bar(const std::string& inside) { return "|" + inside + "|"; }

std::string Count(int n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string LegendText(const Legend& legend) {
  std::string text = "Legend:";
  for (const auto& [letter, attr] : legend) text += std::string(" ") + letter + " " + Hex(attr);
  return text + "; '?' is an attribute not in it, '.' any attribute.\n";
}

// The shown area as a picture, trimmed as a golden is written, and the attributes the legend
// lacks.
std::string PictureText(const Shown& shown, const Expectation& want, bool with_attributes) {
  const Area& area = want.area;
  std::string text = "R\"(\n", letters = "R\"(\n", strays;
  std::vector<int> stray_attrs;
  for (int row = area.top; row <= area.bottom; ++row) {
    std::string line, map;
    for (int column = area.left; column <= area.right; ++column) {
      const ShownCell s = shown.At(column, row);
      AppendUtf8(s.glyph, line);
      map += LetterOf(s.attr, *want.legend);
      // Each attribute outside the legend is reported once, at its first place in reading order.
      if (map.back() != '?' ||
          std::find(stray_attrs.begin(), stray_attrs.end(), s.attr) != stray_attrs.end()) {
        continue;
      }
      stray_attrs.push_back(s.attr);
      strays += "Not in the legend: " + (s.attr < 0 ? std::string("no attribute") : Hex(s.attr)) +
                ", first at " + PlaceText(column, row) + ".\n";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    while (map.size() > 1 && map[map.size() - 2] == map.back()) map.pop_back();
    // Parse undoes both trims: it pads the text with blanks and repeats the last letter, so a map
    // row "aabbb" is written as "aab".
    text += line + "\n";
    letters += map + "\n";
  }
  std::string picture = "The screen as a picture:\n" + text + ")\"\n";
  if (with_attributes) picture += letters + ")\"\n" + strays;
  return picture;
}

// Empty when the screen is as expected; else the account of the difference.
std::string Compare(const Shown& shown, const Expectation& want, const char* expected) {
  const Area& area = want.area;
  const Legend& legend = *want.legend;
  int text_cells = 0, attr_cells = 0;
  bool attrs_compared = false;
  std::string text_rows, attr_rows;
  for (int row = area.top; row <= area.bottom; ++row) {
    std::string want_text, shown_text, text_marks, want_letters, shown_letters, attr_marks;
    int row_text = 0, row_attrs = 0;
    for (int column = area.left; column <= area.right; ++column) {
      const Expected& w = want.At(column, row);
      const ShownCell s = shown.At(column, row);
      const bool glyph_ok = w.glyph == s.glyph;
      // The high four bits are the background. Where the foreground does not show, 0x31 matches
      // 0x37 (the XOR is 0x06, shifted to 0) but not 0x41 (0x70, shifted to 7).
      const bool attr_ok = w.attr < 0 || w.attr == s.attr ||
                           (!s.shows_foreground && s.attr >= 0 && (w.attr ^ s.attr) >> 4 == 0);
      // Stays false when no cell asks for an attribute; the report then leaves out the legend and
      // the attribute map.
      attrs_compared |= w.attr >= 0;
      row_text += glyph_ok ? 0 : 1;
      row_attrs += attr_ok ? 0 : 1;
      AppendUtf8(w.glyph, want_text);
      AppendUtf8(s.glyph, shown_text);
      text_marks += glyph_ok ? ' ' : '^';
      want_letters += w.attr < 0 ? '.' : LetterOf(w.attr, legend);
      // An accepted cell shows the wanted letter, so a blank whose foreground was ignored does not
      // look different without a mark under it.
      shown_letters += LetterOf(attr_ok && w.attr >= 0 ? w.attr : s.attr, legend);
      attr_marks += attr_ok ? ' ' : '^';
    }
    char label[8];
    std::snprintf(label, sizeof label, "%3d ", row);
    if (row_text > 0) {
      text_rows += label + Bar(want_text) + " " + Bar(shown_text) + "\n";
      // The four spaces are as wide as the row label, which keeps the marks under their cells.
      text_rows += "    " + Bar(text_marks) + " " + Bar(text_marks) + "\n";
    }
    if (row_attrs > 0) {
      attr_rows += label + Bar(want_letters) + " " + Bar(shown_letters) + "\n";
      attr_rows += "    " + Bar(attr_marks) + " " + Bar(attr_marks) + "\n";
    }
    text_cells += row_text;
    attr_cells += row_attrs;
  }
  // An expectation without a cursor skips this check, which is how SameScreen leaves the cursor
  // out.
  const bool cursor_differs = want.cursor && shown.cursor != want.cursor;
  if (text_cells == 0 && attr_cells == 0 && !cursor_differs) return {};

  std::string report = std::string("The screen is not as ") + expected + " over " +
                       PlaceText(area.left, area.top) + " to " +
                       PlaceText(area.right, area.bottom) + ": " + Count(text_cells, "character") +
                       " and " + Count(attr_cells, "attribute") + " differ.\n";
  if (text_cells > 0) report += std::string("Text, ") + expected + " | shown:\n" + text_rows;
  if (attrs_compared) report += LegendText(legend);
  if (attr_cells > 0) report += std::string("Attributes, ") + expected + " | shown:\n" + attr_rows;
  if (cursor_differs) {
    report += "The cursor is at " +
              (shown.cursor ? PlaceText(shown.cursor->column, shown.cursor->row)
                            : std::string("no place")) +
              ", " + expected + " at " + PlaceText(want.cursor->column, want.cursor->row) + ".\n";
  }
  return report + PictureText(shown, want, attrs_compared);
}

}  // namespace

// A place off the screen gives the default cell, a blank with attribute -1, which differs from any
// wanted attribute.
ShownCell Shown::At(int column, int row) const {
  if (column < 1 || row < 1 || column > columns || row > rows) return {};
  return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

// The cells go in row by row because At computes its index in that order.
Shown ShownOn(const TextScreen& screen) {
  Shown shown;
  shown.cells.reserve(static_cast<std::size_t>(kScreenColumns * kScreenRows));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (const Cell& cell : screen.Row(row)) {
      shown.cells.push_back({Cp437ToUnicode(cell.ch), cell.attr});
    }
  }
  shown.cursor = screen.HardwareCursor();
  return shown;
}

::testing::AssertionResult ScreenShows(const Shown& shown, const Picture& picture) {
  // Comes before Parse, which sizes its cells from the area.
  if (!AreaFits(picture.area, shown.columns, shown.rows)) {
    return ::testing::AssertionFailure()
           << "the picture's area " << PlaceText(picture.area.left, picture.area.top) << " to "
           << PlaceText(picture.area.right, picture.area.bottom) << " is not on the screen";
  }
  Expectation want;
  if (const auto fault = Parse(picture, want)) {
    // The shown area is printed for a faulty picture as well, so a new golden can be started from
    // an empty text.
    return ::testing::AssertionFailure() << "bad picture: " << *fault << "\n"
                                         << PictureText(shown, want, !picture.attributes.empty());
  }
  const std::string report = Compare(shown, want, "pictured");
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << report;
}

::testing::AssertionResult SameScreen(const TextScreen& shown, const TextScreen& expected) {
  // Letters for the attributes in use, in the order they first appear.
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  Legend legend;
  Expectation want;
  want.area = Area{};
  want.legend = &legend;
  // The expected screen goes first, so the letters follow its order and the shown screen adds only
  // those it lacks.
  for (const TextScreen* screen : {&expected, &shown}) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (const Cell& cell : screen->Row(row)) {
        // There are 62 letters; attributes beyond that print as '?', but Compare works on the
        // numbers, so the verdict does not depend on it.
        if (legend.size() < kLetters.size() && LetterOf(cell.attr, legend) == '?') {
          legend.emplace_back(kLetters[legend.size()], cell.attr);
        }
        if (screen == &expected) want.cells.push_back({Cp437ToUnicode(cell.ch), cell.attr});
      }
    }
  }
  const std::string report = Compare(ShownOn(shown), want, "expected");
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << report;
}

}  // namespace korax::testing
