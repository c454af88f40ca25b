// The graphics layer: mode changes, colours, clipped lines, stroked text.
#include "console/graphics.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/font_files.hpp"

namespace korax {

namespace {

// The graph mode's y values come from 16-bit wraps and its lines can reach far off the screen,
// so a line is never walked point by point: only the span of its major axis that lies on the
// screen is visited, and each minor coordinate is computed exactly, as an unclipped Bresenham
// line would place it (rounding half away from the start).
void DrawLine(GraphicsScreen& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
              std::uint8_t colour) {
  const std::int64_t dx = x2 - x1, dy = y2 - y1;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool x_major = adx >= ady;
  const std::int64_t steps = x_major ? adx : ady;
  if (steps == 0) {
    if (x1 >= 0 && y1 >= 0 && x1 < kGraphicsWidth && y1 < kGraphicsHeight) {
      g.SetPixel(static_cast<int>(x1), static_cast<int>(y1), colour);
    }
    return;
  }
  const std::int64_t major_start = x_major ? x1 : y1;
  const std::int64_t major_step = x_major ? sx : sy;
  const std::int64_t major_limit = (x_major ? kGraphicsWidth : kGraphicsHeight) - 1;
  const std::int64_t minor_start = x_major ? y1 : x1;
  const std::int64_t minor_step = x_major ? sy : sx;
  const std::int64_t minor_limit = (x_major ? kGraphicsHeight : kGraphicsWidth) - 1;
  const std::int64_t minor_delta = x_major ? ady : adx;

  // Steps i in [0, steps] whose major coordinate start + step * i is on the screen.
  std::int64_t first = 0, last = steps;
  if (major_step > 0) {
    first = std::max<std::int64_t>(first, -major_start);
    last = std::min<std::int64_t>(last, major_limit - major_start);
  } else {
    first = std::max<std::int64_t>(first, major_start - major_limit);
    last = std::min<std::int64_t>(last, major_start);
  }
  for (std::int64_t i = first; i <= last; ++i) {
    const __int128 twice = static_cast<__int128>(2) * minor_delta * i + steps;
    const auto j = static_cast<std::int64_t>(twice / (static_cast<__int128>(2) * steps));
    const std::int64_t minor = minor_start + minor_step * j;
    if (minor < 0 || minor > minor_limit) continue;
    const std::int64_t major = major_start + major_step * i;
    const auto px = static_cast<int>(x_major ? major : minor);
    const auto py = static_cast<int>(x_major ? minor : major);
    g.SetPixel(px, py, colour);
  }
}

int Scale(int scale) { return scale < 1 ? 1 : scale; }

}  // namespace

bool DetectGraph(Korax& k) { return k.display.HasGraphics(); }

int InitGraph(Korax& k) {
  if (!DetectGraph(k)) return kGraphNotDetected;
  GraphicsScreen& g = k.graphics;
  const std::optional<std::string> path = FindFontFile(StrokeFontPath(), kStrokeFontName);
  std::vector<std::uint8_t> data;
  if (!path || !ReadFontFile(*path, data)) return kGraphFontNotFound;
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (!g.font.Parse(text)) return kGraphInvalidFont;

  // Text in graphics mode is drawn in the PC font when one is installed; without it the text
  // is still kept as characters, which the symbol pictures show.
  if (!g.text_font.loaded()) g.text_font.LoadDefault();

  g.Fill(0);
  g.background = 0;
  g.colour = 15;
  g.pen_x = 0;
  g.pen_y = 0;
  g.SetTextAttribute(0x07);
  g.MoveTextCursor(1, 1);
  g.ClearText();
  g.set_active(true);
  return kGraphOk;
}

const char* GraphErrorMsg(int result) {
  switch (result) {
    case kGraphOk:
      return "No error";
    case kGraphNotDetected:
      return "Graphics hardware not detected";
    case kGraphFontNotFound:
      return "Font file not found (rowmant.jhf)";
    case kGraphInvalidFont:
      return "Invalid font file (rowmant.jhf)";
    default:
      return "Graphics error";
  }
}

void RestoreCrtMode(Korax& k) { k.graphics.set_active(false); }

void SetBkColor(Korax& k, int colour) {
  k.graphics.background = static_cast<std::uint8_t>(colour & 0x0F);
  k.graphics.Touch();
}

int GetBkColor(const Korax& k) { return k.graphics.background; }

void SetColor(Korax& k, int colour) {
  k.graphics.colour = static_cast<std::uint8_t>(colour & 0x0F);
}

void ClearDevice(Korax& k) {
  GraphicsScreen& g = k.graphics;
  g.Fill(0);
  g.pen_x = 0;
  g.pen_y = 0;
  // The text is part of the picture and goes with it; the text cursor stays, as the BIOS
  // cursor does.
  g.ClearText();
}

void MoveTo(Korax& k, int x, int y) {
  k.graphics.pen_x = x;
  k.graphics.pen_y = y;
}

void LineTo(Korax& k, int x, int y) {
  GraphicsScreen& g = k.graphics;
  DrawLine(g, g.pen_x, g.pen_y, x, y, g.colour);
  g.pen_x = x;
  g.pen_y = y;
}

void Line(Korax& k, int x1, int y1, int x2, int y2) {
  DrawLine(k.graphics, x1, y1, x2, y2, k.graphics.colour);
}

int TextWidth(const Korax& k, std::string_view text, int scale) {
  return k.graphics.font.Advance(text) * Scale(scale);
}

void OutTextCentred(Korax& k, int x, int y, std::string_view text, int scale) {
  GraphicsScreen& g = k.graphics;
  const StrokeFont& font = g.font;
  if (!font.loaded()) return;
  scale = Scale(scale);
  std::int64_t cursor = x - static_cast<std::int64_t>(font.Advance(text)) * scale / 2;
  const std::int64_t origin_y =
      y - static_cast<std::int64_t>(font.cap_top() + font.baseline()) * scale / 2;
  for (char ch : text) {
    const StrokeGlyph& glyph = font.Glyph(static_cast<std::uint8_t>(ch));
    const std::int64_t origin_x = cursor - static_cast<std::int64_t>(glyph.left) * scale;
    bool have_last = false;
    std::int64_t last_x = 0, last_y = 0;
    bool stroke_drawn = false;
    for (const StrokePoint& p : font.Points(glyph)) {
      if (p.pen_up) {
        if (have_last && !stroke_drawn) DrawLine(g, last_x, last_y, last_x, last_y, g.colour);
        have_last = false;
        continue;
      }
      const std::int64_t px = origin_x + static_cast<std::int64_t>(p.x) * scale;
      const std::int64_t py = origin_y + static_cast<std::int64_t>(p.y) * scale;
      if (have_last) DrawLine(g, last_x, last_y, px, py, g.colour);
      stroke_drawn = have_last;
      have_last = true;
      last_x = px;
      last_y = py;
    }
    if (have_last && !stroke_drawn) DrawLine(g, last_x, last_y, last_x, last_y, g.colour);
    cursor += static_cast<std::int64_t>(glyph.right - glyph.left) * scale;
  }
}

}  // namespace korax
