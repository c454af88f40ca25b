// The graphics screen: the EGA's 640 x 350 16-colour mode as a framebuffer, the graphics layer's
// state (colours, pen, active flag) and the text overlay of the standard stream in graphics mode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "console/stroke_font.hpp"
#include "console/text_screen.hpp"

namespace korax {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 350;

class GraphicsScreen {
 public:
  bool active() const { return active_; }
  void set_active(bool active) {
    active_ = active;
    ++version_;
  }

  // Colour number 0-15 of a pixel; 0 outside the screen.
  std::uint8_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return 0;
    return pixels_[static_cast<std::size_t>(y) * kGraphicsWidth + x];
  }
  void SetPixel(int x, int y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return;
    pixels_[static_cast<std::size_t>(y) * kGraphicsWidth + x] = colour & 0x0F;
    ++version_;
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
    ++version_;
  }

  // Text written through the standard stream while graphics are on, as 80 x 25 cells of 8 x 14
  // pixels; a blank cell lets the pixels show through.
  TextScreen& overlay() { return overlay_; }
  const TextScreen& overlay() const { return overlay_; }

  // The stroked font, read when graphics mode is entered.
  StrokeFont font;

  std::uint8_t background = 0;
  std::uint8_t colour = 15;
  int pen_x = 0;
  int pen_y = 0;

  std::uint64_t version() const { return version_ + overlay_.version(); }
  void Touch() { ++version_; }

 private:
  std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight> pixels_{};
  TextScreen overlay_;
  bool active_ = false;
  std::uint64_t version_ = 0;
};

}  // namespace korax
