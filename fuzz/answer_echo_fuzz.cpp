// Fuzz target for the answer echo: an answer shown ahead of the program over any screen, in any
// colours, at any place. Its bytes never run past their buffer, a text longer than the rest of
// the row is never written, and after the echo the painter's picture of the terminal is exactly
// what painting the frame with the answer in it would have left; an answer that did not come
// true is put right at the next paint, once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "host/cell_painter.hpp"

namespace {

using korax::CellPainter;
using korax::kRowEchoBytes;
using korax::kScreenColumns;
using korax::kScreenRows;
using korax::Place;
using korax::RowEcho;
using korax::RowSet;
using korax::TermCell;
using korax::TermFrame;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "answer echo: %s\n", what);
  std::abort();
}

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

TermCell CellOf(std::uint8_t glyph, std::uint8_t attr) {
  // Some cells outside ASCII, so a row may hold glyphs the echo overwrites.
  const char32_t ch = glyph >= 0x7F  ? static_cast<char32_t>(0x2500 + glyph)
                      : glyph < 0x20 ? U' '
                                     : glyph;
  return {ch, static_cast<std::uint8_t>(attr & 0x0F), static_cast<std::uint8_t>((attr >> 4) & 7)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const int row = in.Next() % kScreenRows + 1;
  const int first = in.Next() % kScreenColumns + 1;
  const std::uint8_t attribute = in.Next();
  const Place cursor{in.Next() % kScreenColumns + 1, in.Next() % kScreenRows + 1};
  const std::uint8_t mode = in.Next();
  const std::size_t cells_given = in.Next() % (kScreenColumns + 1);

  // The screen before: blank in the attribute, and some of the echo's row filled from the input.
  const TermCell blank = CellOf(' ', attribute);
  TermFrame before{};
  before.fill(blank);
  for (std::size_t c = 0; c < cells_given; ++c) {
    const std::uint8_t glyph = in.Next();
    before[static_cast<std::size_t>((row - 1) * kScreenColumns) + c] = CellOf(glyph, in.Next());
  }
  std::string text;
  while (in.at < in.size) text.push_back(static_cast<char>(0x20 + in.Next() % 0x5F));
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());

  const auto depth = static_cast<korax::ColourDepth>(mode % 4);
  CellPainter painter(depth, (mode & 0x80) != 0);
  std::string out;
  painter.Paint(before, cursor, out);
  RowEcho echo;
  if (!painter.PlanRowEcho(row, first, blank, cursor, echo)) Fail("no plan over a known terminal");
  std::array<char, kRowEchoBytes> written;
  const std::size_t n = CellPainter::ComposeRowEcho(echo, bytes, written);
  const bool fits = text.size() <= static_cast<std::size_t>(kScreenColumns - first + 1);
  if (n > written.size()) Fail("past the buffer");
  if ((n == 0) == fits) Fail("a text that fits was refused, or one that does not was written");
  if (!fits) return 0;
  painter.CommitRowEcho(echo, bytes);

  // The frame with the answer in it, as the program shows it: the text, the row cleared after.
  TermFrame after = before;
  for (int column = first; column <= kScreenColumns; ++column) {
    const std::size_t i = static_cast<std::size_t>(column - first);
    TermCell cell = blank;
    if (i < text.size()) cell.ch = static_cast<char32_t>(text[i]);
    after[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)] = cell;
  }
  out.clear();
  painter.Paint(after, cursor, out, RowSet{0});
  if (!out.empty()) Fail("the echo left the terminal other than the frame would have");

  // An answer that did not come true: put right at the next paint, and only then.
  if (!painter.PlanRowEcho(row, first, blank, cursor, echo)) Fail("no second plan");
  painter.CommitRowEcho(echo, bytes);
  out.clear();
  painter.Paint(before, cursor, out, RowSet{0});
  out.clear();
  painter.Paint(before, cursor, out, RowSet{0});
  if (!out.empty()) Fail("the row was not put right at once");
  return 0;
}
