// The text screen model: conio-style window writing and the BIOS teletype.
#include "screen/text_screen.hpp"

#include <algorithm>

namespace korax {

namespace {
const Cell kBlankCell{};
}

TextScreen::TextScreen() = default;

void TextScreen::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  cursor_ = {left_, top_};
  ++version_;
}

void TextScreen::MoveCursor(int column, int row) {
  const int x = left_ + column - 1;
  const int y = top_ + row - 1;
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  cursor_ = {x, y};
  ++version_;
}

void TextScreen::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void TextScreen::ScrollWindowUp() {
  for (int row = top_; row < bottom_; ++row) {
    for (int col = left_; col <= right_; ++col) CellAt(col, row) = CellAt(col, row + 1);
  }
  for (int col = left_; col <= right_; ++col) CellAt(col, bottom_) = Cell{' ', attr_};
}

void TextScreen::LineFeed() {
  if (cursor_.row < bottom_) {
    ++cursor_.row;
  } else {
    ScrollWindowUp();
  }
}

void TextScreen::WriteChar(std::uint8_t byte) {
  ++version_;
  switch (byte) {
    case 13:
      cursor_.column = left_;
      return;
    case 10:
      LineFeed();
      return;
    case 8:
      if (cursor_.column > left_) --cursor_.column;
      return;
    case 7:
      ++bells_;
      return;
    default:
      break;
  }
  CellAt(cursor_.column, cursor_.row) = Cell{byte, attr_};
  if (++cursor_.column > right_) {
    cursor_.column = left_;
    LineFeed();
  }
}

void TextScreen::ClearToEol() {
  ++version_;
  for (int col = cursor_.column; col <= right_; ++col) {
    CellAt(col, cursor_.row) = Cell{' ', attr_};
  }
}

void TextScreen::ClearWindow() {
  ++version_;
  for (int row = top_; row <= bottom_; ++row) {
    for (int col = left_; col <= right_; ++col) CellAt(col, row) = Cell{' ', attr_};
  }
  cursor_ = {left_, top_};
}

void TextScreen::SetAttribute(std::uint8_t attr) { attr_ = attr; }

void TextScreen::SetForeground(std::uint8_t colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | (colour & 0x0F));
}

void TextScreen::SetBackground(std::uint8_t colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

namespace {
bool RectFits(int left, int top, int right, int bottom, std::size_t buffer_size) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom) {
    return false;
  }
  const auto cells = static_cast<std::size_t>((right - left + 1) * (bottom - top + 1));
  return 2 * cells <= buffer_size;
}
}  // namespace

bool TextScreen::SaveRect(int left, int top, int right, int bottom,
                          std::span<std::uint8_t> buffer) const {
  if (!RectFits(left, top, right, bottom, buffer.size())) return false;
  std::size_t i = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      const Cell& cell = cells_[(row - 1) * kScreenColumns + (col - 1)];
      buffer[i++] = cell.ch;
      buffer[i++] = cell.attr;
    }
  }
  return true;
}

bool TextScreen::RestoreRect(int left, int top, int right, int bottom,
                             std::span<const std::uint8_t> buffer) {
  if (!RectFits(left, top, right, bottom, buffer.size())) return false;
  ++version_;
  std::size_t i = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      Cell& cell = CellAt(col, row);
      cell.ch = buffer[i++];
      cell.attr = buffer[i++];
    }
  }
  return true;
}

void TextScreen::ScrollScreenUp(std::uint8_t attr) {
  std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{' ', attr});
  row_versions_.fill(version_);
}

void TextScreen::Teletype(std::uint8_t byte) {
  ++version_;
  auto new_line = [this] {
    if (cursor_.row < kScreenRows) {
      ++cursor_.row;
    } else {
      ScrollScreenUp(CellAt(cursor_.column, cursor_.row).attr);
    }
  };
  switch (byte) {
    case 13:
      cursor_.column = 1;
      return;
    case 10:  // DOS text mode: LF goes out as CR LF
      cursor_.column = 1;
      new_line();
      return;
    case 8:
      if (cursor_.column > 1) --cursor_.column;
      return;
    case 7:
      ++bells_;
      return;
    case 9: {
      const int spaces = 8 - (cursor_.column - 1) % 8;
      for (int i = 0; i < spaces; ++i) Teletype(' ');
      return;
    }
    default:
      break;
  }
  CellAt(cursor_.column, cursor_.row).ch = byte;
  if (++cursor_.column > kScreenColumns) {
    cursor_.column = 1;
    new_line();
  }
}

const Cell& TextScreen::At(int column, int row) const {
  if (column < 1 || row < 1 || column > kScreenColumns || row > kScreenRows) return kBlankCell;
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

std::string TextScreen::RowText(int row, int column, int count) const {
  std::string text;
  for (int col = column; col < column + count && col <= kScreenColumns; ++col) {
    text.push_back(static_cast<char>(At(col, row).ch));
  }
  return text;
}

}  // namespace korax
