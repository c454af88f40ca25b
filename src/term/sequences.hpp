// The fixed terminal sequences the front end writes besides the painter's cells.
#pragma once

namespace korax {

inline constexpr const char* kResetColours = "\x1b[0m";
inline constexpr const char* kClearScreen = "\x1b[0m\x1b[2J";
inline constexpr const char* kCursorHome = "\x1b[H";
inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kShowCursor = "\x1b[?25h";
// Takes every kitty picture off the screen.
inline constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,d=A\x1b\\";

}  // namespace korax
