// A picture of the 16 EGA colours in the kitty graphics protocol: an indexed PNG with the exact
// palette, in base64 chunks, placed over the cells without moving the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "term/pixel_picture.hpp"

namespace korax {

// Keeps its buffers between frames.
class KittyEncoder {
 public:
  // The picture as a PNG of 4-bit colour numbers with the 16 EGA colours as its palette.
  const std::vector<std::uint8_t>& EncodePng(const IndexedPicture& picture);
  // Appends the sequences that show the picture over `columns` x `rows` cells from the cursor,
  // which stays where it is (so a picture on the last row never scrolls the screen); the
  // terminal is asked to send no answers.
  void Append(const IndexedPicture& picture, int columns, int rows, std::string& out);

 private:
  std::vector<std::uint8_t> rows_;
  std::vector<std::uint8_t> packed_;
  std::vector<std::uint8_t> png_;
  std::string payload_;
};

}  // namespace korax
