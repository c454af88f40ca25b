// Code page 437 to Unicode and back.
#include "text/cp437.hpp"

#include <array>

#include "text/utf8.hpp"

namespace korax {

namespace {

// 0-31: the glyphs the PC's character generator shows for the control codes.
constexpr std::array<char32_t, 32> kLow = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// 128-255.
constexpr std::array<char32_t, 128> kHigh = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

// A character as a typed name means it: the ASCII half as itself, control bytes included, the
// high half as the code page's letters.
char32_t TypedCharacter(std::uint8_t code) { return code < 128 ? code : kHigh[code - 128u]; }

// Lower case for the letters that matter to PC names: ASCII, Latin-1 and Greek capitals (the
// code page's own pairs are among them), and Y with diaeresis, whose small letter the PC has.
char32_t FoldCase(char32_t ch) {
  if (ch >= U'A' && ch <= U'Z') return ch + 0x20;
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 0x20;
  if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return ch + 0x20;
  if (ch == 0x178) return 0xFF;
  return ch;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  if (code < kLow.size()) return kLow[code];
  if (code == 127) return U'\u2302';
  if (code < 128) return code;
  return kHigh[code - 128u];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<std::uint8_t>(ch);
  if (ch < 0xA0) return std::nullopt;  // controls, and the C1 range the PC never had
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == ch) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

std::string Cp437FromLinux(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> ch = DecodeUtf8(text, at);
    const std::optional<std::uint8_t> code = ch ? UnicodeToCp437(*ch) : std::nullopt;
    out.push_back(static_cast<char>(code.value_or(kNoCp437Letter)));
  }
  return out;
}

std::string LinuxFromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) AppendUtf8(TypedCharacter(static_cast<std::uint8_t>(c)), out);
  return out;
}

bool Cp437NameMatches(std::string_view typed, std::string_view name) {
  std::size_t at = 0;
  for (const char c : typed) {
    if (at >= name.size()) return false;
    const std::optional<char32_t> ch = DecodeUtf8(name, at);
    const auto code = static_cast<std::uint8_t>(c);
    if (code == kNoCp437Letter && (!ch || !UnicodeToCp437(*ch))) continue;
    if (!ch || FoldCase(*ch) != FoldCase(TypedCharacter(code))) return false;
  }
  return at == name.size();
}

}  // namespace korax
