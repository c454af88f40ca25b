// The graphics screen: the EGA's 640 x 350 16-colour mode as a framebuffer, the graphics layer's
// state (colours, pen, active flag), and the text the standard stream writes in graphics mode,
// drawn into the pixels as the BIOS draws it and kept as characters in an 80 x 25 overlay.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "screen/bitmap_font.hpp"
#include "screen/stroke_font.hpp"
#include "screen/text_screen.hpp"

namespace korax {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 350;
// The pixels under one text cell: the 80 x 25 cells tile the 640 x 350 screen exactly.
inline constexpr int kCellWidthPx = kGraphicsWidth / kScreenColumns;  // 8
inline constexpr int kCellHeightPx = kGraphicsHeight / kScreenRows;   // 14

class GraphicsScreen {
 public:
  bool active() const { return active_; }
  void set_active(bool active) {
    active_ = active;
    Touch();
  }

  // Colour number 0-15 of a pixel; 0 outside the screen.
  std::uint8_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return 0;
    return pixels_[static_cast<std::size_t>(y) * kGraphicsWidth + x];
  }
  void SetPixel(int x, int y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return;
    pixels_[static_cast<std::size_t>(y) * kGraphicsWidth + x] = colour & 0x0F;
    cell_versions_[static_cast<std::size_t>(y / kCellHeightPx * kScreenColumns +
                                            x / kCellWidthPx)] = ++version_;
  }
  // The colour a pixel shows: pixel value 0 is the background colour, as the EGA's palette
  // entry 0 is, so a change of background recolours everything not drawn on.
  std::uint8_t Shown(int x, int y) const {
    const std::uint8_t value = Pixel(x, y);
    return value == 0 ? background : value;
  }
  // A row of pixel values for fast readers; empty outside the screen.
  std::span<const std::uint8_t> Row(int y) const {
    if (y < 0 || y >= kGraphicsHeight) return {};
    return std::span<const std::uint8_t>(pixels_).subspan(
        static_cast<std::size_t>(y) * kGraphicsWidth, kGraphicsWidth);
  }
  void Fill(std::uint8_t colour) {
    pixels_.fill(colour & 0x0F);
    Touch();
  }

  // The standard output stream while graphics are on: the overlay's teletype rules, each
  // character drawn into its 8 x 14 cell in the text font (the glyph in the foreground colour,
  // the rest of the cell in the background, as the BIOS writes a character in graphics mode),
  // and the pixels scrolled up a text row when the text scrolls. Lines drawn later go over it.
  void Teletype(std::uint8_t byte);
  void TeletypeText(std::string_view text) {
    for (const char c : text) Teletype(static_cast<std::uint8_t>(c));
  }
  void SetTextAttribute(std::uint8_t attr) { overlay_.SetAttribute(attr); }
  void MoveTextCursor(int column, int row) { overlay_.MoveCursor(column, row); }
  // No text left (the pixels are the caller's to clear); the text cursor stays where it is.
  void ClearText();

  // The characters of the text written, 80 x 25 cells of 8 x 14 pixels.
  const TextScreen& overlay() const { return overlay_; }

  // The stroked font, read when graphics mode is entered.
  StrokeFont font;
  // The 8 x 14 PC font text is drawn in; without it text is kept as characters only.
  BitmapFont text_font;

  std::uint8_t background = 0;
  std::uint8_t colour = 15;
  int pen_x = 0;
  int pen_y = 0;

  std::uint64_t version() const { return version_ + overlay_.version(); }
  // Everything changed (the background colour, say).
  void Touch() { all_version_ = ++version_; }

  // The version at which a text cell's pixels or character last changed (1-based place), to
  // compare with picture_version() taken when a reader last looked, so it looks only at cells
  // drawn on since.
  std::uint64_t CellVersion(int column, int row) const {
    if (column < 1 || row < 1 || column > kScreenColumns || row > kScreenRows) return version_;
    const std::uint64_t cell =
        cell_versions_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
    return cell > all_version_ ? cell : all_version_;
  }
  std::uint64_t picture_version() const { return version_; }

 private:
  void DrawCharacter(Place place, std::uint8_t ch, std::uint8_t attr);
  void ScrollUpOneRow();

  std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight> pixels_{};
  std::array<std::uint64_t, kScreenColumns * kScreenRows> cell_versions_{};
  TextScreen overlay_;
  bool active_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t all_version_ = 0;
};

}  // namespace korax
