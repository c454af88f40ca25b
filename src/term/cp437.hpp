// The PC character set (code page 437) as Unicode: for showing screen cells and for reading
// typed characters back as the PC would have them.
#pragma once

#include <cstdint>
#include <optional>

namespace korax {

// The glyph a cell with this character shows. 0 is blank on the PC's screen, so it is a space;
// 1-31 and 127 are the PC's graphic symbols, not control characters.
char32_t Cp437ToUnicode(std::uint8_t code);

// The PC character for a typed Unicode character: printable ASCII as itself, 128-255 by the
// code page's table; nothing for characters the PC cannot show or that are control symbols.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

}  // namespace korax
