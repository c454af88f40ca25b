// The graphics layer over k.graphics: detection, entering and leaving the 640 x 350 16-colour
// mode, colours, the pen, clipped lines and centred text in the stroked font.
#pragma once

#include <string_view>

#include "korax.hpp"

namespace korax {

// Results of InitGraph.
inline constexpr int kGraphOk = 0;
inline constexpr int kGraphNotDetected = -2;
inline constexpr int kGraphFontNotFound = -8;
inline constexpr int kGraphInvalidFont = -13;

// False when there is no way to show graphics.
bool DetectGraph(Korax& k);
// Enters graphics mode: reads the stroked font, clears the framebuffer to black, background 0,
// colour 15, pen (0, 0), clears the text overlay with its cursor at (1, 1). Returns kGraphOk or
// a negative result (graphics stay off); never throws.
int InitGraph(Korax& k);
// The text for a result, e.g. "Font file not found (rowmant.jhf)"; "No error" for kGraphOk.
const char* GraphErrorMsg(int result);
// Leaves graphics mode; the text screen shows again as it was.
void RestoreCrtMode(Korax& k);

void SetBkColor(Korax& k, int colour);
int GetBkColor(const Korax& k);
void SetColor(Korax& k, int colour);
// The whole screen to the background colour and the overlay's text gone; the pen to (0, 0).
void ClearDevice(Korax& k);

void MoveTo(Korax& k, int x, int y);
// A line in the current colour from the pen; the pen ends at (x, y) wherever that is.
void LineTo(Korax& k, int x, int y);
// A line in the current colour; the pen stays. Any coordinates: only on-screen pixels are
// drawn, and the work is bounded by the screen, not by the line's length.
void Line(Korax& k, int x1, int y1, int x2, int y2);

// Stroked text centred horizontally on x and vertically (on the capitals) on y, at `scale`
// times the font's normal size (below 1 counts as 1). The pen stays. Nothing is drawn before
// the font is read.
void OutTextCentred(Korax& k, int x, int y, std::string_view text, int scale);
// Width in pixels that OutTextCentred gives a text.
int TextWidth(const Korax& k, std::string_view text, int scale);

}  // namespace korax
