// The PC character set (code page 437) as Unicode: for showing screen cells, for reading typed
// characters back as the PC would have them, and between the PC's names and Linux's UTF-8 ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korax {

// The glyph a cell with this character shows. 0 is blank on the PC's screen, so it is a space;
// 1-31 and 127 are the PC's graphic symbols, not control characters.
char32_t Cp437ToUnicode(std::uint8_t code);

// The PC character for a typed Unicode character: printable ASCII as itself, 128-255 by the
// code page's table; nothing for characters the PC cannot show or that are control symbols.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// What the PC shows for a character of a Linux text that it has no letter for: a letter the code
// page lacks, a control character, a byte that is no UTF-8. Typed at its place in a name, it
// stands for that character again, so a name shown can always be typed to reach its file.
inline constexpr std::uint8_t kNoCp437Letter = '?';

// A Linux text (a path, a file name: UTF-8, or any bytes) in PC characters, one for each of its
// characters, for the screen: the code page's letters as themselves, anything else as
// kNoCp437Letter, so the text keeps its length in characters and never writes a control byte.
std::string Cp437FromLinux(std::string_view text);

// A name typed in PC characters as a Linux name: the letters beyond ASCII in UTF-8, every other
// byte as it is.
std::string LinuxFromCp437(std::string_view cp437);

// Whether a typed name (PC characters) names the Linux name `name`, whatever the case of
// either: A-Z and the code page's letters with a case pair (e and u with their accents and
// umlauts, sigma, phi ...) fold, also where the Linux name has the capital the PC lacks (A with
// a grave accent for the PC's a with one); kNoCp437Letter typed matches a character shown as it.
bool Cp437NameMatches(std::string_view typed, std::string_view name);

}  // namespace korax
