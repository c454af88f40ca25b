// PSF1/PSF2 console fonts read into code page 437 order.
#include "screen/bitmap_font.hpp"

#include <string>
#include <vector>

#include "screen/font_files.hpp"

namespace korax {

namespace {

// Code page 437 as Unicode, to find the PC's glyphs in a font indexed by Unicode.
constexpr std::array<char16_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

std::uint32_t Le32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Second choices for PC symbols that fonts often carry only as a close relative.
struct Alternate {
  std::uint8_t byte;
  char16_t code;
};
constexpr std::array<Alternate, 4> kAlternates = {
    {{0x10, 0x25B6}, {0x11, 0x25C0}, {0x1E, 0x25B4}, {0x1F, 0x25BE}}};

// Glyph index for each code page 437 byte, -1 where the font has none; an exact match beats a
// second choice.
struct GlyphMap {
  std::array<int, 256> exact;
  std::array<int, 256> second;
  GlyphMap() {
    exact.fill(-1);
    second.fill(-1);
  }
  void Add(char32_t code, int glyph) {
    if (code == 0) return;  // byte 0 stays blank
    for (std::size_t b = 0; b < kCp437.size(); ++b) {
      if (kCp437[b] == code && exact[b] < 0) exact[b] = glyph;
    }
    for (const Alternate& alt : kAlternates) {
      if (alt.code == code && second[alt.byte] < 0) second[alt.byte] = glyph;
    }
  }
  int At(std::size_t b) const { return exact[b] >= 0 ? exact[b] : second[b]; }
};

// PSF1 table: per glyph, UCS-2 codes up to 0xFFFF; 0xFFFE starts combining sequences.
void ReadPsf1Table(std::span<const std::uint8_t> table, int glyphs, GlyphMap& map) {
  std::size_t pos = 0;
  for (int g = 0; g < glyphs && pos + 1 < table.size(); ++g) {
    bool in_sequence = false;
    while (pos + 1 < table.size()) {
      const unsigned code = table[pos] | (table[pos + 1] << 8);
      pos += 2;
      if (code == 0xFFFF) break;
      if (code == 0xFFFE) in_sequence = true;
      if (!in_sequence) map.Add(code, g);
    }
  }
}

// PSF2 table: per glyph, UTF-8 codes up to 0xFF; 0xFE starts combining sequences.
void ReadPsf2Table(std::span<const std::uint8_t> table, int glyphs, GlyphMap& map) {
  std::size_t pos = 0;
  for (int g = 0; g < glyphs && pos < table.size(); ++g) {
    bool in_sequence = false;
    while (pos < table.size()) {
      const std::uint8_t lead = table[pos++];
      if (lead == 0xFF) break;
      if (lead == 0xFE) {
        in_sequence = true;
        continue;
      }
      int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
      char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
      while (extra-- > 0 && pos < table.size()) code = (code << 6) | (table[pos++] & 0x3F);
      if (!in_sequence) map.Add(code, g);
    }
  }
}

}  // namespace

bool BitmapFont::Parse(std::span<const std::uint8_t> data) {
  loaded_ = false;
  glyphs_ = {};
  std::size_t glyph_start = 0;
  std::size_t glyph_bytes = 0;
  int glyph_count = 0;
  bool has_table = false;
  bool psf2 = false;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    glyph_start = 4;
    glyph_count = (data[2] & 0x01) != 0 ? 512 : 256;
    has_table = (data[2] & 0x06) != 0;
    glyph_bytes = data[3];
    if (glyph_bytes != kGlyphHeight) return false;
  } else if (data.size() >= 32 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
             data[3] == 0x86) {
    psf2 = true;
    glyph_start = Le32(data, 8);
    has_table = (Le32(data, 12) & 1U) != 0;
    const std::uint32_t count = Le32(data, 16);
    glyph_bytes = Le32(data, 20);
    if (Le32(data, 24) != kGlyphHeight || Le32(data, 28) != kGlyphWidth ||
        glyph_bytes != kGlyphHeight || count == 0 || count > 65536) {
      return false;
    }
    glyph_count = static_cast<int>(count);
  } else {
    return false;
  }
  const std::size_t glyph_end = glyph_start + glyph_bytes * static_cast<std::size_t>(glyph_count);
  if (glyph_start > data.size() || glyph_end > data.size()) return false;

  GlyphMap map;
  if (has_table) {
    const auto table = data.subspan(glyph_end);
    if (psf2) {
      ReadPsf2Table(table, glyph_count, map);
    } else {
      ReadPsf1Table(table, glyph_count, map);
    }
  } else {
    // No table: the font is in the PC's own order.
    for (int b = 0; b < 256 && b < glyph_count; ++b) map.exact[static_cast<std::size_t>(b)] = b;
  }
  for (std::size_t b = 0; b < 256; ++b) {
    const int glyph = map.At(b);
    if (glyph < 0) continue;
    const std::size_t at = glyph_start + static_cast<std::size_t>(glyph) * glyph_bytes;
    for (std::size_t row = 0; row < kGlyphHeight; ++row) glyphs_[b][row] = data[at + row];
  }
  loaded_ = true;
  return true;
}

bool BitmapFont::LoadDefault() {
  std::vector<std::uint8_t> data;
  for (const std::string& file : BitmapFontFiles()) {
    if (ReadFontFile(file, data) && Parse(data)) return true;
  }
  return false;
}

}  // namespace korax
