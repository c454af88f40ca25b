// PC colours to terminal colours and the SGR sequences between them.
#include "term/colour_mapping.hpp"

#include <array>

#include "term/append_number.hpp"
#include "term/cga_palette.hpp"

namespace korax {

ColourDepth DepthForColours(int colours) {
  if (colours >= 256) return ColourDepth::k256;
  if (colours >= 16) return ColourDepth::k16;
  if (colours >= 8) return ColourDepth::k8;
  return ColourDepth::kNone;
}

namespace {

// Without colours the PC's screens keep apart what their colours keep apart: a light background
// (the terminal screen, help, the status panel, the highlighted row and the legends) is reverse
// video, a bright foreground bold, and red text (labels, compare results, messages) underlined.
TerminalColours Monochrome(std::uint8_t fg, std::uint8_t bg, bool blank) {
  // Green, cyan, brown and light grey: the backgrounds brighter than a third of white.
  constexpr std::array<bool, 8> kLightBackground = {false, false, true, true,
                                                    false, false, true, true};
  TerminalColours out;
  out.bold = fg >= 8;
  out.underline = (fg & 7) == 4 && !blank;
  out.reverse = kLightBackground[bg & 7];
  return out;
}

}  // namespace

TerminalColours MapColours(ColourDepth depth, std::uint8_t fg, std::uint8_t bg, bool blank) {
  fg &= 0x0F;
  bg &= 0x0F;
  switch (depth) {
    case ColourDepth::k256:
      return {kCgaToXterm256[fg], kCgaToXterm256[bg], false};
    case ColourDepth::k16:
      return {kCgaToAnsi[fg], kCgaToAnsi[bg], false};
    case ColourDepth::k8:
      return {kCgaToAnsi[fg] & 7, kCgaToAnsi[bg] & 7, fg >= 8};
    case ColourDepth::kNone:
      break;
  }
  return Monochrome(fg, bg, blank);
}

namespace {

// One colour as SGR parameters; `base` is 30 for foregrounds and 40 for backgrounds.
void AppendColour(ColourDepth depth, int colour, int base, std::string& out) {
  if (colour < 0) {
    AppendNumber(base + 9, out);
  } else if (depth == ColourDepth::k256) {
    AppendNumber(base + 8, out);
    out.append(";5;");
    AppendNumber(colour, out);
  } else if (colour >= 8) {
    AppendNumber(base + 60 + colour - 8, out);  // aixterm bright colours 90-97, 100-107
  } else {
    AppendNumber(base + colour, out);
  }
}

}  // namespace

void AppendSgr(ColourDepth depth, const std::optional<TerminalColours>& from,
               const TerminalColours& to, std::string& out) {
  // Bold, underline and reverse can only be switched off portably (a VT100 knows no other way)
  // by a reset, which then names everything.
  const bool reset = !from.has_value() || (from->bold && !to.bold) ||
                     (from->underline && !to.underline) || (from->reverse && !to.reverse);
  if (!reset && *from == to) return;
  out.append("\x1b[");
  bool first = true;
  const auto separate = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  if (reset) {
    out.push_back('0');
    first = false;
  }
  if (to.bold && (reset || !from->bold)) {
    separate();
    out.push_back('1');
  }
  if (to.underline && (reset || !from->underline)) {
    separate();
    out.push_back('4');
  }
  if (to.reverse && (reset || !from->reverse)) {
    separate();
    out.push_back('7');
  }
  if (depth != ColourDepth::kNone) {
    if (reset ? to.fg >= 0 : to.fg != from->fg) {
      separate();
      AppendColour(depth, to.fg, 30, out);
    }
    if (reset ? to.bg >= 0 : to.bg != from->bg) {
      separate();
      AppendColour(depth, to.bg, 40, out);
    }
  }
  out.push_back('m');
}

}  // namespace korax
