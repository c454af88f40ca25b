// Brings a terminal from the 80 x 25 cells it shows to new ones with as few bytes as it can:
// only changed cells are written, runs of blanks are erased where the terminal erases them in
// the right background, colours are switched only when a cell shows them (a blank shows only
// its background), and the cursor is moved only when it is not already where the next cell
// goes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "screen/place.hpp"
#include "screen/text_screen.hpp"
#include "term/colour_mapping.hpp"
#include "term/terminal_size.hpp"

namespace korax {

// One cell as the terminal shows it: a Unicode glyph and PC colour numbers (0-15).
struct TermCell {
  char32_t ch = U' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  friend bool operator==(const TermCell&, const TermCell&) = default;
};

using TermFrame = std::array<TermCell, kScreenColumns * kScreenRows>;

// A glyph in a PC attribute's colours (blink is not shown).
inline TermCell TermCellOf(char32_t ch, std::uint8_t attr) {
  return {ch, static_cast<std::uint8_t>(attr & 0x0F),
          static_cast<std::uint8_t>((attr >> 4) & 0x07)};
}

// A set of screen rows: bit (row - 1) for each.
using RowSet = std::uint32_t;
inline constexpr RowSet kAllRows = (RowSet{1} << kScreenRows) - 1;

// Which text screen, at which of its versions, was last turned into a frame, so that only rows
// that changed since are turned again. No screen when the frame was filled from something else.
struct TextFrameCache {
  const TextScreen* screen = nullptr;
  std::uint64_t version = 0;
};

// The ASCII character that looks most like a glyph, for a terminal that takes no UTF-8:
// the glyph itself when it is ASCII, '-', '|' and '+' for box lines, '#' for blocks, '*' for
// braille dots, '?' for anything else.
char AsciiStandIn(char32_t ch);

// The text screen's cells as glyphs and colours (blink is not shown); returns the rows in
// which `frame` changed.
RowSet FrameFromText(const TextScreen& text, TermFrame& frame, TextFrameCache& cache);

// The erase sequences a terminal has in their ANSI forms, and whether erased cells take the
// current background (bce); without bce they take the terminal's default colours, which are
// right only for a cell drawn in the default colours.
struct EraseAbilities {
  bool ech = false;  // CSI n X: n cells from the cursor, which stays
  bool el = false;   // CSI K: to the end of the line
  bool ed = false;   // CSI J: to the end of the screen
  bool bce = false;
  friend bool operator==(const EraseAbilities&, const EraseAbilities&) = default;
};

class CellPainter {
 public:
  CellPainter() = default;
  CellPainter(ColourDepth depth, bool utf8, EraseAbilities erase = {})
      : depth_(depth), utf8_(utf8), erase_(erase) {}

  // The terminal's window. Writing its last column leaves the cursor in a wrap state that
  // differs between terminals, so the next cell is placed explicitly; and a line or the screen
  // is erased to its end only when that end is the 80 x 25 screen's, so a larger window keeps
  // its own look around the screen.
  void set_terminal_size(const TerminalSize& size) { window_ = size; }

  // What the terminal shows is unknown (cleared, resized, drawn over): the next Paint writes
  // every cell.
  void Invalidate();
  // Someone else moved the cursor or changed the colours.
  void ForgetCursor() { at_.reset(); }
  void ForgetColours() { colours_.reset(); }

  // Appends the bytes that bring the terminal to `frame` and put the cursor at `cursor`
  // (a screen place, 1-based). Only `rows` are looked at: the caller knows the others are as
  // they were at the last Paint (a terminal whose cells are unknown gets every row). A frame
  // that changes much of the screen is also painted on the screen erased first, from its first
  // wrong cell in the look most of the blanks from there on have, and the shorter of the two is
  // written.
  void Paint(const TermFrame& frame, Place cursor, std::string& out, RowSet rows = kAllRows);

 private:
  // What the painter knows of the terminal.
  struct Known {
    TermFrame shown{};
    bool valid = false;
    std::optional<Place> at;
    std::optional<TerminalColours> colours;
  };
  Known Save() const { return {shown_, valid_, at_, colours_}; }
  void Restore(const Known& known);
  // The rows and cursor of a Paint, without the choice of erasing first.
  void PaintRows(const TermFrame& frame, Place cursor, std::string& out, RowSet rows);
  // An erase of the screen from its first wrong cell among `rows` in the look of most of the
  // frame's blanks from there on: none when the terminal cannot erase in that look or fewer
  // than a row's worth of cells are wrong.
  struct Erase {
    std::size_t first;  // the index of the first wrong cell
    TermCell blank;     // a blank of the look
  };
  std::optional<Erase> EraseWorthTrying(const TermFrame& frame, RowSet rows) const;
  // Does it; `rows` gets every row the erase reached.
  void EraseFirst(const TermFrame& frame, const Erase& erase, RowSet& rows, std::string& out);
  // The terminal does not show the frame's cell there yet.
  bool Wrong(const TermFrame& frame, int column, int row) const;
  // Paints the row's wrong cells; true when it erased the rest of the screen with them.
  bool PaintRow(const TermFrame& frame, int row, std::string& out);
  // Erases the run of blanks that begins at the wrong blank (column, row) when that takes
  // fewer bytes than writing them: returns the last column it made right, 0 when it did
  // nothing, and sets `screen_done` when it erased every row below as well.
  int EraseBlanks(const TermFrame& frame, int column, int row, std::string& out, bool& screen_done);
  void MoveTo(const TermFrame& frame, int column, int row, std::string& out);
  // What a blank in the cell's colours shows: its background.
  TerminalColours BlankLookOf(const TermCell& cell) const;
  // The colours a cell is written in: its own, or for a blank the current ones when they show
  // the same background, so a blank switches no foreground.
  TerminalColours ColoursFor(const TermCell& cell) const;
  void SetColours(const TerminalColours& colours, std::string& out);
  // The colours for painting `cell`.
  void SetColoursFor(const TermCell& cell, std::string& out);
  void Put(const TermCell& cell, int column, int row, std::string& out);
  void AppendGlyph(char32_t ch, std::string& out) const;

  ColourDepth depth_ = ColourDepth::k256;
  bool utf8_ = true;
  EraseAbilities erase_;
  TerminalSize window_{kScreenRows, kScreenColumns, 0, 0};
  TermFrame shown_{};
  bool valid_ = false;
  std::optional<Place> at_;
  std::optional<TerminalColours> colours_;
  // The cell under the cursor was wrong when this Paint began: it paints that cell.
  bool cursor_cell_painted_ = false;
  std::string trial_;  // the bytes of the way not taken yet, kept for its room
};

}  // namespace korax
