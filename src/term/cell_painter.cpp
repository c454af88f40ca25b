// The difference painter for the 80 x 25 cells.
#include "term/cell_painter.hpp"

#include <algorithm>

#include "term/append_number.hpp"
#include "text/cp437.hpp"
#include "text/utf8.hpp"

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

bool IsBlank(const TermCell& cell) { return cell.ch == U' '; }

// What a blank shows of its colours: the background; a foreground or boldness draws nothing.
TerminalColours BlankLook(TerminalColours colours) {
  colours.fg = -1;
  colours.bold = false;
  return colours;
}

// The bytes of CSI n and a final byte, n left out when it is 1.
int CountedSequenceBytes(int n) {
  int bytes = 3;
  if (n > 1) {
    for (; n > 0; n /= 10) ++bytes;
  }
  return bytes;
}

void AppendCountedSequence(int n, char final_byte, std::string& out) {
  out.append("\x1b[");
  if (n > 1) AppendNumber(n, out);
  out.push_back(final_byte);
}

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

TerminalColours CellPainter::BlankLookOf(const TermCell& cell) const {
  return BlankLook(MapColours(depth_, cell.fg, cell.bg, true));
}

TerminalColours CellPainter::ColoursFor(const TermCell& cell) const {
  const TerminalColours own = MapColours(depth_, cell.fg, cell.bg, IsBlankGlyph(cell.ch));
  if (!IsBlank(cell) || !colours_.has_value()) return own;
  if (BlankLook(*colours_) == BlankLook(own)) return *colours_;
  // Only what a blank shows changes: foreground and boldness stay, so the SGR names the rest.
  TerminalColours kept = *colours_;
  kept.bg = own.bg;
  kept.underline = own.underline;
  kept.reverse = own.reverse;
  return kept;
}

void CellPainter::SetColours(const TerminalColours& colours, std::string& out) {
  AppendSgr(depth_, colours_, colours, out);
  colours_ = colours;
}

void CellPainter::SetColoursFor(const TermCell& cell, std::string& out) {
  SetColours(ColoursFor(cell), out);
}

void CellPainter::Put(const TermCell& cell, int column, int row, std::string& out) {
  SetColoursFor(cell, out);
  AppendGlyph(cell.ch, out);
  shown_[Index(column, row)] = cell;
  if (column >= window_.columns) {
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
        cheap = cell.ch < 0x80 && ColoursFor(cell) == *colours_;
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

bool CellPainter::Wrong(const TermFrame& frame, int column, int row) const {
  if (!valid_) return true;
  const TermCell& shown = shown_[Index(column, row)];
  const TermCell& cell = frame[Index(column, row)];
  if (shown.ch != cell.ch) return true;
  if (!IsBlank(cell)) return !(shown == cell);
  return !(BlankLookOf(shown) == BlankLookOf(cell));
}

int CellPainter::EraseBlanks(const TermFrame& frame, int column, int row, std::string& out,
                             bool& screen_done) {
  const TermCell& first = frame[Index(column, row)];
  const TerminalColours look = BlankLookOf(first);
  // Without bce an erased cell takes the default colours: right only for a default background.
  if (!erase_.bce && look.bg >= 0) return 0;
  const auto alike = [&](int c, int r) {
    const TermCell& cell = frame[Index(c, r)];
    return IsBlank(cell) && BlankLookOf(cell) == look;
  };
  int end = column;  // the run of blanks that look alike
  while (end < kScreenColumns && alike(end + 1, row)) ++end;
  int last = end;  // its last wrong cell
  while (!Wrong(frame, last, row)) --last;
  const int count = last - column + 1;
  const bool to_row_end = end == kScreenColumns;
  // EL and ED reach to the window's edges: only where those are the screen's.
  const bool line_is_ours = window_.columns == kScreenColumns;
  const bool screen_is_ours = line_is_ours && window_.rows == kScreenRows;

  enum class How { kSpaces, kCells, kLine, kScreen };
  How how = How::kSpaces;
  int cost = count;  // and the cursor is right after them
  if (erase_.ech) {
    // The cursor stays: moving it past the erased cells is paid for unless the row is done.
    const int ech = CountedSequenceBytes(count) + (to_row_end ? 0 : CountedSequenceBytes(count));
    if (ech < cost) {
      how = How::kCells;
      cost = ech;
    }
  }
  if (to_row_end && erase_.el && line_is_ours && 3 < cost) {
    how = How::kLine;
    cost = 3;
  }
  if (to_row_end && erase_.ed && screen_is_ours && row < kScreenRows) {
    // Worth it when a row below needs it and every row below is blank alike: each such row
    // would cost a cursor move and an erase of its own.
    bool below_wrong = false;
    bool below_alike = true;
    for (int r = row + 1; r <= kScreenRows && below_alike; ++r) {
      for (int c = 1; c <= kScreenColumns && below_alike; ++c) {
        below_alike = alike(c, r);
        below_wrong = below_wrong || Wrong(frame, c, r);
      }
    }
    if (below_alike && below_wrong) how = How::kScreen;
  }
  if (how == How::kSpaces) return 0;

  MoveTo(frame, column, row, out);
  SetColoursFor(first, out);
  int made_right = last;
  if (how == How::kCells) {
    AppendCountedSequence(count, 'X', out);
  } else {
    out.append(how == How::kLine ? "\x1b[K" : "\x1b[J");
    made_right = kScreenColumns;
  }
  for (int c = column; c <= made_right; ++c) shown_[Index(c, row)] = frame[Index(c, row)];
  if (how == How::kScreen) {
    const std::size_t below = Index(1, row + 1);
    std::copy(frame.begin() + static_cast<std::ptrdiff_t>(below), frame.end(),
              shown_.begin() + static_cast<std::ptrdiff_t>(below));
    screen_done = true;
  }
  at_ = Place{column, row};  // an erase leaves the cursor where it was
  return made_right;
}

bool CellPainter::PaintRow(const TermFrame& frame, int row, std::string& out) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (!Wrong(frame, column, row)) continue;
    const TermCell& cell = frame[Index(column, row)];
    if (IsBlank(cell)) {
      bool screen_done = false;
      const int made_right = EraseBlanks(frame, column, row, out, screen_done);
      if (screen_done) return true;
      if (made_right > 0) {
        column = made_right;
        continue;
      }
    }
    MoveTo(frame, column, row, out);
    Put(cell, column, row, out);
  }
  return false;
}

void CellPainter::Restore(const Known& known) {
  shown_ = known.shown;
  valid_ = known.valid;
  at_ = known.at;
  colours_ = known.colours;
}

std::optional<CellPainter::Erase> CellPainter::EraseWorthTrying(const TermFrame& frame,
                                                                RowSet rows) const {
  if (!erase_.ed || window_.columns != kScreenColumns || window_.rows != kScreenRows) return {};
  // Worth a try only when at least a row's worth of cells is wrong.
  std::size_t first = frame.size();
  int wrong = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if ((rows & (RowSet{1} << (row - 1))) == 0) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!Wrong(frame, column, row)) continue;
      first = std::min(first, Index(column, row));
      ++wrong;
    }
  }
  if (wrong < kScreenColumns) return {};
  // The look most blanks from there on have; a terminal without bce erases in its default
  // colours only.
  std::array<int, 16> blanks{};
  for (std::size_t i = first; i < frame.size(); ++i) {
    if (IsBlank(frame[i])) ++blanks[frame[i].bg & 0x0F];
  }
  const auto bg =
      static_cast<std::uint8_t>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  if (blanks[bg] == 0) return {};
  std::size_t look = first;
  while (!(IsBlank(frame[look]) && (frame[look].bg & 0x0F) == bg)) ++look;
  if (!erase_.bce && BlankLookOf(frame[look]).bg >= 0) return {};
  return Erase{first, frame[look]};
}

void CellPainter::EraseFirst(const TermFrame& frame, const Erase& erase, RowSet& rows,
                             std::string& out) {
  const int column = static_cast<int>(erase.first % kScreenColumns) + 1;
  const int row = static_cast<int>(erase.first / kScreenColumns) + 1;
  MoveTo(frame, column, row, out);
  SetColoursFor(erase.blank, out);
  out.append("\x1b[J");
  std::fill(shown_.begin() + static_cast<std::ptrdiff_t>(erase.first), shown_.end(), erase.blank);
  valid_ = true;
  at_ = Place{column, row};  // an erase leaves the cursor where it was
  rows |= kAllRows & ~((RowSet{1} << (row - 1)) - 1);
}

void CellPainter::Paint(const TermFrame& frame, Place cursor, std::string& out, RowSet rows) {
  if (!valid_) rows = kAllRows;
  cursor_cell_painted_ = cursor.column >= 1 && cursor.column <= kScreenColumns && cursor.row >= 1 &&
                         cursor.row <= kScreenRows && Wrong(frame, cursor.column, cursor.row);
  const std::optional<Erase> erase = EraseWorthTrying(frame, rows);
  if (!erase) {
    PaintRows(frame, cursor, out, rows);
    return;
  }
  // The screen erased first, then painted; against the plain painting, the shorter is kept.
  const Known before = Save();
  trial_.clear();
  RowSet trial_rows = rows;
  EraseFirst(frame, *erase, trial_rows, trial_);
  PaintRows(frame, cursor, trial_, trial_rows);
  const Known erased = Save();
  Restore(before);
  const std::size_t start = out.size();
  PaintRows(frame, cursor, out, rows);
  if (trial_.size() < out.size() - start) {
    out.resize(start);
    out += trial_;
    Restore(erased);
  }
}

void CellPainter::PaintRows(const TermFrame& frame, Place cursor, std::string& out, RowSet rows) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if ((rows & (RowSet{1} << (row - 1))) == 0) continue;
    if (PaintRow(frame, row, out)) break;
  }
  valid_ = true;
  if (cursor.column < 1 || cursor.column > kScreenColumns || cursor.row < 1 ||
      cursor.row > kScreenRows) {
    return;
  }
  // A character typed next goes to the cursor, as a rule in the colours its blank was cleared
  // with. When this frame painted that blank and the pen now holds other colours (another
  // cell's, or the blank's own background under another foreground), they are set now, so the
  // character costs one byte.
  const TermCell& under = frame[Index(cursor.column, cursor.row)];
  const TerminalColours typed = MapColours(depth_, under.fg, under.bg, true);
  if (cursor_cell_painted_ && IsBlank(under) && !(colours_ == typed)) SetColours(typed, out);
  if (!at_.has_value() || !(*at_ == cursor)) {
    AppendCursorPosition(cursor, out);
    at_ = cursor;
  }
}

}  // namespace korax
