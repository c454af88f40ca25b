// The PC's 80 x 25 colour text screen: cells of character and attribute, a text window, the
// cursor, the current attribute, wrapping, scrolling and the control-byte rules.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/place.hpp"

namespace korax {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenSaveBytes = 2 * kScreenColumns * kScreenRows;  // 4000

// The whole screen as character and attribute pairs, row by row.
using ScreenSaveBuffer = std::array<std::uint8_t, kScreenSaveBytes>;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
 public:
  TextScreen();

  // Window in screen cells, 1-based and inclusive. An impossible window is ignored.
  void SetWindow(int left, int top, int right, int bottom);
  // 1-based within the window; a place outside the window leaves the cursor where it is.
  void MoveCursor(int column, int row);
  void MoveCursor(WindowPlace place) { MoveCursor(place.column, place.row); }
  int CursorColumn() const { return cursor_.column - left_ + 1; }
  int CursorRow() const { return cursor_.row - top_ + 1; }
  WindowPlace Cursor() const { return {CursorColumn(), CursorRow()}; }
  // The hardware cursor in screen coordinates.
  Place HardwareCursor() const { return cursor_; }

  void WriteText(std::string_view text);
  void WriteChar(std::uint8_t byte);
  void ClearToEol();
  void ClearWindow();

  void SetAttribute(std::uint8_t attr);
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);
  std::uint8_t Attribute() const { return attr_; }

  // Rectangles in screen coordinates, row by row, two bytes per cell. The buffer must hold the
  // whole rectangle; a rectangle off the screen or a short buffer is refused with false.
  bool SaveRect(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer) const;
  bool RestoreRect(int left, int top, int right, int bottom, std::span<const std::uint8_t> buffer);

  // The standard output stream as a teletype at the hardware cursor: the cells keep their
  // attributes, the whole screen wraps and scrolls, LF is a new line (DOS text mode), a tab
  // moves to the next multiple of eight.
  void Teletype(std::uint8_t byte);

  // Cell at a screen place, 1-based; out-of-range places read as a blank.
  const Cell& At(int column, int row) const;
  const Cell& At(Place place) const { return At(place.column, place.row); }
  // The cells of a screen row, 1-based; a row out of range reads as the nearest one.
  std::span<const Cell, kScreenColumns> Row(int row) const {
    const int r = row < 1 ? 1 : (row > kScreenRows ? kScreenRows : row);
    return std::span<const Cell, kScreenColumns>(
        cells_.data() + static_cast<std::size_t>((r - 1) * kScreenColumns), kScreenColumns);
  }
  // The text of a screen row from `column` for `count` cells.
  std::string RowText(int row, int column = 1, int count = kScreenColumns) const;

  // Bumped by every change, so a display can tell when there is nothing new to show.
  std::uint64_t version() const { return version_; }
  // The version at which a cell of the screen row (1-based) last changed, so a display looks
  // only at the rows that changed since it last looked; 0 for a row out of range.
  std::uint64_t RowVersion(int row) const {
    return row < 1 || row > kScreenRows ? 0 : row_versions_[static_cast<std::size_t>(row - 1)];
  }
  // Counts bells sounded by byte 7.
  std::uint32_t bell_count() const { return bells_; }

 private:
  // The way to every cell that changes: it marks the row with the version, which the change
  // has bumped already.
  Cell& CellAt(int column, int row) {
    row_versions_[static_cast<std::size_t>(row - 1)] = version_;
    return cells_[(row - 1) * kScreenColumns + (column - 1)];
  }
  void ScrollWindowUp();
  void ScrollScreenUp(std::uint8_t attr);
  void LineFeed();

  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  Place cursor_{1, 1};
  std::uint8_t attr_ = 0x07;
  std::uint64_t version_ = 0;
  std::array<std::uint64_t, kScreenRows> row_versions_{};
  std::uint32_t bells_ = 0;
};

}  // namespace korax
