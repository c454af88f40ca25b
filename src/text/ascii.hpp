// The control bytes that end and edit the program's lines: a line sent to the drive ends with
// CR, a text file's lines with LF, and Backspace takes a typed character back.
#pragma once

#include <cstdint>

namespace korax {

inline constexpr std::uint8_t kCr = 13;
inline constexpr std::uint8_t kLf = 10;
inline constexpr std::uint8_t kBackspace = 8;

}  // namespace korax
