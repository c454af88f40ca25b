// The terminal screen's fixed layout: row 1's directory and axis prefix, the key legend on rows
// 24 and 25, and the command and answer labels.
#pragma once

#include <cstdint>

#include "console/screen_loan.hpp"
#include "korax.hpp"

namespace korax {

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kLightGrey = 7;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

inline constexpr WindowPlace kAnswerLine{40, 10};
inline constexpr WindowPlace kMessagePlace{20, 6};
inline constexpr WindowPlace kAxisPrefixPlace{75, 1};

// Row 1 and the legend, without clearing; leaves the foreground red.
void DrawTerminalScreen(Korax& k);
// "Command : " and "Answer  : " in red, then the foreground blue; the cursor stays after the
// second label.
void DrawLineLabels(Korax& k);
// The axis prefix at (75, 1) in the current colour, its characters past the right edge on at
// the left of row 2 ("SPINDLE2:" shows "SPINDL" and "E2:"), and the rest of the row it ends on
// cleared; what an earlier, longer prefix left on row 2 is cleared first.
void ShowAxisPrefix(Korax& k);
// Writes text at the cursor, at most `capacity` bytes and never past the row's end.
void WriteToRowEnd(Korax& k, const char* text, std::size_t capacity);
// The same, but a text too long for the row loses its front to "...", so that a device's
// problem ("/dev/serial/by-id/usb-...-port0: in use by another program") keeps its reason.
void WriteEndToRowEnd(Korax& k, const char* text);
// A message on row 6 from column 20 in red, as WriteEndToRowEnd fits it; the foreground is
// blue after it and the cursor is left behind the text.
void ShowRowSixMessage(Korax& k, const char* text);

}  // namespace korax
