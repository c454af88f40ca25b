// The pictures a terminal would show from the bytes KORAX writes: sixel images and kitty
// pictures decoded into pixels, as a terminal decodes them, for tests that compare them with the
// framebuffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/cga_palette.hpp"

namespace korax::testing {

// One picture in RGB, width x height, row by row; pixels no sixel touched are `unset`.
struct DecodedPicture {
  std::size_t offset = 0;  // where its sequence starts in the bytes
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  std::vector<bool> set;
  std::string error;  // what was wrong with the sequence; empty when nothing
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool IsSet(int x, int y) const { return set[static_cast<std::size_t>(y) * width + x]; }
};

// A sixel image: the raster attributes, the colour registers as the terminal sets them (each
// percentage to 0-255, rounded), and the pixels of the bands.
struct DecodedSixel : DecodedPicture {
  int aspect_numerator = 0;  // raster attributes, 0 when not given
  int aspect_denominator = 0;
  int raster_width = 0;
  int raster_height = 0;
  int graphics_new_lines = 0;  // '-' seen, the last band's included when there is one after it
  bool ends_with_new_line = false;
  std::array<Rgb, 256> registers{};
  std::array<bool, 256> register_defined{};
};

// Every sixel image (ESC P ... q ... ESC \) in the bytes, in order.
std::vector<DecodedSixel> DecodeSixels(std::string_view bytes);

// A kitty picture: the control keys of its first chunk and the PNG of all its chunks decoded.
struct DecodedKitty : DecodedPicture {
  std::string keys;                              // "a=T,f=100,..." as sent
  std::string Key(std::string_view name) const;  // a key's value; empty when not sent
};

// Every kitty picture transmitted (ESC _ G ... chunks) in the bytes, in order. Only the PNG
// forms KORAX sends are understood: 8-bit or smaller palette images without interlace.
std::vector<DecodedKitty> DecodeKittyPictures(std::string_view bytes);

// The EGA colour number a terminal's colour is (each channel within 1, as sixel percentages
// allow), or -1 when it is none of the 16.
int EgaColourOf(Rgb colour);

}  // namespace korax::testing
