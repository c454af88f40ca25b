// How the PC's 16 colours are drawn on terminals of different colour depths, as the SGR
// escape sequences that switch between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korax {

enum class ColourDepth {
  kNone,  // no colour: light backgrounds in reverse video, bright foregrounds bold, red underlined
  k8,     // 8 colours: bright foregrounds from bold
  k16,    // the ANSI colours, bright ones included
  k256,   // the xterm palette's fixed entries nearest to the true CGA colours
};

// From terminfo's colour count.
ColourDepth DepthForColours(int colours);

// What the terminal is asked to show for a cell: its colour numbers and attributes.
struct TerminalColours {
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool underline = false;  // only without colours, and never under a blank
  bool reverse = false;    // only without colours
  friend bool operator==(const TerminalColours&, const TerminalColours&) = default;
};

// The terminal colours for a PC foreground and background colour (0-15 each) of a cell that
// shows a glyph, or a blank (which a terminal without colours shows without its underline).
TerminalColours MapColours(ColourDepth depth, std::uint8_t fg, std::uint8_t bg, bool blank = false);

// Glyphs that show nothing: a space, the no-break space, braille without dots.
inline bool IsBlankGlyph(char32_t ch) { return ch == U' ' || ch == 0xA0 || ch == 0x2800; }

// Appends the SGR sequence that takes the terminal from `from` (unknown when empty) to `to`,
// naming only what changes; nothing when nothing changes.
void AppendSgr(ColourDepth depth, const std::optional<TerminalColours>& from,
               const TerminalColours& to, std::string& out);

}  // namespace korax
