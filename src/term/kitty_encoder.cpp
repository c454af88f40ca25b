// Indexed PNG and the kitty protocol's chunks.
#include "term/kitty_encoder.hpp"

#include <zlib.h>

#include <array>
#include <string_view>

#include "term/append_number.hpp"
#include "term/cga_palette.hpp"

namespace korax {

namespace {

// Base64 payload per chunk, as the protocol allows at most.
constexpr std::size_t kChunkBytes = 4096;

// Shifting from the top byte down gives big-endian order whatever the host's own, as PNG lengths,
// sizes and checksums require: 640 becomes 00 00 02 80.
void AppendBig32(std::uint32_t value, std::vector<std::uint8_t>& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// A chunk is length, four-letter type, data, CRC. The length counts the data alone, while the CRC
// covers type and data, so the start of the type is remembered before anything is appended. Only
// four characters of `type` are copied, leaving out the terminating zero.
void AppendPngChunk(const char (&type)[5], const std::uint8_t* data, std::size_t size,
                    std::vector<std::uint8_t>& png) {
  AppendBig32(static_cast<std::uint32_t>(size), png);
  const std::size_t type_at = png.size();
  png.insert(png.end(), type, type + 4);
  if (size > 0) png.insert(png.end(), data, data + size);
  const auto crc = crc32(0L, png.data() + type_at, static_cast<uInt>(png.size() - type_at));
  AppendBig32(static_cast<std::uint32_t>(crc), png);
}

void AppendBase64(const std::uint8_t* data, std::size_t size, std::string& out) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out.push_back(kDigits[(v >> 18) & 63]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(kDigits[(v >> 6) & 63]);
    out.push_back(kDigits[v & 63]);
  }
  // One or two bytes are left, and the missing ones count as zero bits. A single 0x4D gives digits
  // 19 and 16, so "TQ=="; two bytes give three digits and one '='.
  if (i < size) {
    const std::uint32_t v = (data[i] << 16) | (i + 1 < size ? data[i + 1] << 8 : 0);
    out.push_back(kDigits[(v >> 18) & 63]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(i + 1 < size ? kDigits[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
}

}  // namespace

// The result refers to a member buffer, so its contents last only until the next call.
const std::vector<std::uint8_t>& KittyEncoder::EncodePng(const IndexedPicture& picture) {
  // One filter byte, then two pixels a byte, rounded up: a width of 5 takes 1 + 3 = 4 bytes.
  const std::size_t row_bytes = 1 + (static_cast<std::size_t>(picture.width) + 1) / 2;
  std::vector<std::uint8_t>& rows = rows_;
  rows.resize(row_bytes * static_cast<std::size_t>(picture.height));
  std::size_t at = 0;
  for (int y = 0; y < picture.height; ++y) {
    rows[at++] = 0;  // no filter
    // With an odd width the last x + 1 lies outside the picture, where At gives 0, so the spare
    // low half is zero.
    for (int x = 0; x < picture.width; x += 2) {
      rows[at++] =
          static_cast<std::uint8_t>((picture.At(x, y) & 0x0F) << 4 | (picture.At(x + 1, y) & 0x0F));
    }
  }
  // compressBound is the worst case. compress2 then lowers packed_size to the length really
  // written, while the vector keeps the larger size; IDAT must therefore take packed_size, not
  // packed.size().
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t>& packed = packed_;
  packed.resize(packed_size);
  if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()),
                Z_BEST_SPEED) != Z_OK) {
    packed_size = 0;
  }

  std::vector<std::uint8_t>& png = png_;
  png.clear();
  static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), kSignature.begin(), kSignature.end());
  std::array<std::uint8_t, 13> header{};
  for (int i = 0; i < 4; ++i) {
    header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(picture.width >> (24 - 8 * i));
    header[static_cast<std::size_t>(4 + i)] =
        static_cast<std::uint8_t>(picture.height >> (24 - 8 * i));
  }
  header[8] = 4;  // bits per pixel; then colour type 3 (palette), deflate, no filter, no interlace
  header[9] = 3;
  AppendPngChunk("IHDR", header.data(), header.size(), png);
  std::array<std::uint8_t, 3 * kCgaColours> palette{};
  for (std::size_t c = 0; c < kCgaPalette.size(); ++c) {
    palette[3 * c] = kCgaPalette[c].r;
    palette[3 * c + 1] = kCgaPalette[c].g;
    palette[3 * c + 2] = kCgaPalette[c].b;
  }
  AppendPngChunk("PLTE", palette.data(), palette.size(), png);
  AppendPngChunk("IDAT", packed.data(), packed_size, png);
  AppendPngChunk("IEND", nullptr, 0, png);
  return png;
}

void KittyEncoder::Append(const IndexedPicture& picture, int columns, int rows, std::string& out) {
  EncodePng(picture);
  std::string& payload = payload_;
  payload.clear();
  AppendBase64(png_.data(), png_.size(), payload);
  // A payload of 5000 characters goes out as 4096 with m=1 and 904 with m=0; exactly 4096 is one
  // chunk with m=0. Since 4096 is a multiple of 4, no base64 group is split. Only the first chunk
  // carries the picture's settings.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kChunkBytes) {
    const bool more = at + kChunkBytes < payload.size();
    out += "\x1b_G";
    if (at == 0) {
      // Transmit and show a PNG, quietly, over columns x rows cells, the cursor kept still.
      out += "a=T,f=100,q=2,C=1,c=";
      AppendNumber(columns, out);
      out += ",r=";
      AppendNumber(rows, out);
      out.push_back(',');
    }
    out += more ? "m=1;" : "m=0;";
    // append stops at the payload's end, so the last chunk may be shorter.
    out.append(payload, at, kChunkBytes);
    out += "\x1b\\";
  }
}

}  // namespace korax
