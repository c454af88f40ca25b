// PC key codes: the scan codes that follow a 0 byte, and the plain control keys.
#pragma once

#include <cstdint>

namespace korax::keys {

// Gives names to the byte values a key reader compares against. An extended key arrives as 0 and
// then its code, so 72 after a 0 is the up arrow while 72 alone is the letter H; the 0 must be
// handled first.
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF4 = 62;
inline constexpr std::uint8_t kF5 = 63;
inline constexpr std::uint8_t kF6 = 64;
inline constexpr std::uint8_t kF7 = 65;
inline constexpr std::uint8_t kF8 = 66;
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
// 74, 76 and 78 are keypad minus, 5 and plus, so the cursor codes are no unbroken range.
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;

inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kBackspace = 8;

}  // namespace korax::keys
