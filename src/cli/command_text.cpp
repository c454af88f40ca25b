// Shown text, typed arguments and text tables.
#include "cli/command_text.hpp"

#include <algorithm>
#include <cstdint>

#include "text/cp437.hpp"
#include "text/utf8.hpp"

namespace korax {

namespace {

// The next code point of `text` from `at`, which it moves behind it; nothing for a byte that
// starts no well-formed UTF-8 sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  // The lead byte is consumed at once, so `at` moves even when decoding fails. The unsigned type
  // matters: as a signed char, a byte from 0x80 up would be negative and pass for ASCII.
  const auto lead = static_cast<std::uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t ch = 0;
  // The lead's high bits tell how many bytes follow, its low bits start the value. "é" is C3 A9:
  // C3 gives 3 and one more byte, then 3 << 6 | 0x29 makes 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    ch = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    ch = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    ch = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < more; ++i) {
    if (at >= text.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates are no characters.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // The index is the number of following bytes: C0 80 decodes to 0, below the 0x80 that a two-byte
  // form must reach, and is refused.
  if (ch < kLeast[more] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  return ch;
}

}  // namespace

std::size_t CharacterCount(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string ShownText(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
    } else {
      AppendUtf8(Cp437ToUnicode(byte), shown);
    }
  }
  return shown;
}

std::optional<std::string> PcText(std::string_view utf8) {
  std::string pc;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> ch = NextCodePoint(utf8, at);
    // Refusing control characters keeps a line feed out of a serial number, where it would break
    // the record's header line.
    if (!ch || *ch < 0x20 || *ch == 0x7F) return std::nullopt;
    const std::optional<std::uint8_t> code = UnicodeToCp437(*ch);
    if (!code) return std::nullopt;
    // One byte per code point, so the result's size is the character count that SerialKeyOf
    // limits.
    pc.push_back(static_cast<char>(*code));
  }
  return pc;
}

std::string TextTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size());
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], CharacterCount(row[i]));
  }
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      text += row[i];
      if (i + 1 < row.size()) text.append(widths[i] - CharacterCount(row[i]) + 2, ' ');
    }
    text += '\n';
  }
  return text;
}

}  // namespace korax
