// The difference painter for the 80 x 25 cells.
#include "term/cell_painter.hpp"

#include "term/append_number.hpp"
#include "term/cp437.hpp"
#include "term/utf8.hpp"

namespace korax {

namespace {

std::size_t Index(int column, int row) {
  return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
}

void AppendCursorPosition(Place place, std::string& out) {
  out.append("\x1b[");
  AppendNumber(place.row, out);
  if (place.column > 1) {
    out.push_back(';');
    AppendNumber(place.column, out);
  }
  out.push_back('H');
}

// Unchanged cells worth rewriting instead of skipping with a cursor movement.
constexpr int kMaxRewrittenGap = 4;

}  // namespace

RowSet FrameFromText(const TextScreen& text, TermFrame& frame, TextFrameCache& cache) {
  const bool known = cache.screen == &text;
  RowSet changed = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    // A row that no change reached since the last look is as it was turned then.
    if (known && text.RowVersion(row) <= cache.version) continue;
    const std::size_t first = Index(1, row);
    const std::span<const Cell, kScreenColumns> cells = text.Row(row);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const Cell& cell = cells[column];
      const TermCell now = TermCellOf(Cp437ToUnicode(cell.ch), cell.attr);
      TermCell& was = frame[first + column];
      if (was == now) continue;
      was = now;
      changed |= RowSet{1} << (row - 1);
    }
  }
  cache.screen = &text;
  cache.version = text.version();
  return changed;
}

void CellPainter::Invalidate() {
  valid_ = false;
  at_.reset();
  colours_.reset();
}

char AsciiStandIn(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  switch (ch) {
    case 0xA0:    // no-break space
    case 0x2800:  // braille without dots
      return ' ';
    case 0x2500:  // light, heavy and double horizontals
    case 0x2501:
    case 0x2550:
      return '-';
    case 0x2502:  // and verticals
    case 0x2503:
    case 0x2551:
      return '|';
    case 0x2191:
    case 0x25B2:
      return '^';
    case 0x2193:
    case 0x25BC:
      return 'v';
    case 0x2192:
    case 0x25BA:
      return '>';
    case 0x2190:
    case 0x25C4:
      return '<';
    case 0x00B7:
    case 0x2219:
      return '.';
    default:
      break;
  }
  if (ch >= 0x250C && ch <= 0x256C) return '+';                    // corners, tees and crosses
  if ((ch >= 0x2580 && ch <= 0x259F) || ch == 0x25A0) return '#';  // blocks and shades
  if (ch > 0x2800 && ch <= 0x28FF) return '*';                     // a strip chart's dots
  return '?';
}

void CellPainter::AppendGlyph(char32_t ch, std::string& out) const {
  // Without a UTF-8 terminal only ASCII is safe to send: lines, blocks and dots get the ASCII
  // characters that look most like them, so boxes and the strip chart stay readable.
  if (!utf8_) {
    out.push_back(AsciiStandIn(ch));
    return;
  }
  AppendUtf8(ch, out);
}

void CellPainter::Put(const TermCell& cell, int column, int row, std::string& out) {
  const TerminalColours colours = MapColours(depth_, cell.fg, cell.bg, IsBlankGlyph(cell.ch));
  AppendSgr(depth_, colours_, colours, out);
  colours_ = colours;
  AppendGlyph(cell.ch, out);
  shown_[Index(column, row)] = cell;
  if (column >= terminal_columns_) {
    at_.reset();
  } else {
    at_ = Place{column + 1, row};
  }
}

void CellPainter::MoveTo(const TermFrame& frame, int column, int row, std::string& out) {
  if (at_.has_value() && at_->row == row && at_->column == column) return;
  if (at_.has_value() && at_->row == row && at_->column < column) {
    // A short run of cells that are already right may be cheaper to write again.
    const int gap = column - at_->column;
    if (gap <= kMaxRewrittenGap && colours_.has_value()) {
      bool cheap = true;
      for (int c = at_->column; c < column && cheap; ++c) {
        const TermCell& cell = frame[Index(c, row)];
        cheap = cell.ch < 0x80 &&
                MapColours(depth_, cell.fg, cell.bg, IsBlankGlyph(cell.ch)) == *colours_;
      }
      if (cheap) {
        for (int c = at_->column; c < column; ++c) Put(frame[Index(c, row)], c, row, out);
        return;
      }
    }
    out.append("\x1b[");
    if (gap > 1) AppendNumber(gap, out);
    out.push_back('C');
  } else {
    AppendCursorPosition({column, row}, out);
  }
  at_ = Place{column, row};
}

void CellPainter::Paint(const TermFrame& frame, Place cursor, std::string& out, RowSet rows) {
  if (!valid_) rows = kAllRows;
  for (int row = 1; row <= kScreenRows; ++row) {
    if ((rows & (RowSet{1} << (row - 1))) == 0) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const TermCell& cell = frame[Index(column, row)];
      if (valid_ && shown_[Index(column, row)] == cell) continue;
      MoveTo(frame, column, row, out);
      Put(cell, column, row, out);
    }
  }
  valid_ = true;
  if (cursor.column < 1 || cursor.column > kScreenColumns || cursor.row < 1 ||
      cursor.row > kScreenRows) {
    return;
  }
  if (!at_.has_value() || !(*at_ == cursor)) {
    AppendCursorPosition(cursor, out);
    at_ = cursor;
  }
}

}  // namespace korax
