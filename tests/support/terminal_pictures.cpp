// Sixel and kitty decoding as a terminal does it, for the picture tests.
#include "support/terminal_pictures.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace korax::testing {

namespace {

// Turns captured terminal output back into pixels, so a test can compare what was sent with what
// was drawn. The two entry points scan the bytes for escape sequences: DecodeSixels hands each
// sixel body to DecodeSixelBody, while DecodeKittyPictures joins the chunks of a picture and
// passes them through Base64, DecodePng and Inflate. Both routes fill a DecodedPicture, whose
// pixel and set vectors are sized by Grow. Bad picture data is reported in the picture's error
// string rather than thrown, so callers check that before trusting the pixels. EgaColourOf then
// maps a decoded colour back to its palette number.
constexpr int kMaxSide = 8192;  // a test picture never is larger; a runaway decode stops

// Reads a decimal number at `at`; -1 when there is none.
int ReadNumber(std::string_view body, std::size_t& at) {
  // `at` stays where it was when no digit is found, so the caller can tell a missing number from a
  // 0.
  if (at >= body.size() || body[at] < '0' || body[at] > '9') return -1;
  long value = 0;
  while (at < body.size() && body[at] >= '0' && body[at] <= '9') {
    // Capped at each digit, so a long run of digits cannot overflow; the remaining digits are
    // still consumed.
    value = std::min<long>(value * 10 + (body[at] - '0'), 1'000'000);
    ++at;
  }
  return static_cast<int>(value);
}

// Numbers separated by ';' from `at`.
std::vector<int> ReadNumbers(std::string_view body, std::size_t& at) {
  std::vector<int> numbers;
  for (;;) {
    // A missing number counts as 0 and keeps its place: "1;;3" gives 1, 0, 3. The push comes
    // before the test for ';', so the result has at least one entry and callers may read n[0]
    // unchecked.
    numbers.push_back(std::max(0, ReadNumber(body, at)));
    if (at < body.size() && body[at] == ';') {
      ++at;
      continue;
    }
    return numbers;
  }
}

// Clamps first, then rounds halves up: 50 gives 127.5 and so 128, and 120 is taken as 100, giving
// 255.
std::uint8_t Percent(int p) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(p, 0, 100) * 255.0 / 100.0));
}

// Enlarges the picture to at least the given size, up to kMaxSide a side, and does not shrink one
// within that limit. Pixels are stored by y * width + x, so a new width moves every row after the
// first; that is why they are copied one by one. Added pixels start out unset.
void Grow(DecodedPicture& picture, int width, int height) {
  width = std::min(std::max(width, picture.width), kMaxSide);
  height = std::min(std::max(height, picture.height), kMaxSide);
  if (width == picture.width && height == picture.height) return;
  std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height);
  std::vector<bool> set(pixels.size());
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      pixels[static_cast<std::size_t>(y) * width + x] = picture.At(x, y);
      set[static_cast<std::size_t>(y) * width + x] = picture.IsSet(x, y);
    }
  }
  // Replaced only after the copy, because At and IsSet index the old vectors with the old width.
  picture.pixels = std::move(pixels);
  picture.set = std::move(set);
  picture.width = width;
  picture.height = height;
}

DecodedSixel DecodeSixelBody(std::string_view body) {
  DecodedSixel image;
  int colour = 0;
  int x = 0;
  int band = 0;
  // Paints one sixel `count` times from x on, in the current colour, and leaves x after the last
  // one. Bit 0 is the band's top row. A sixel without dots ('?') still moves x but sets no pixel,
  // so colours laid down earlier in the band stay.
  const auto paint = [&](int bits, int count) {
    if (x + count > kMaxSide || band * 6 + 6 > kMaxSide) {
      image.error = "picture too large";
      return;
    }
    int rows = 0;  // the band's rows this paints, up to its highest dot
    while (rows < 6 && (bits >> rows) != 0) ++rows;
    // Only rows up to the lowest lit one count towards the height. In band 58, bits 3 give rows =
    // 2 and a height of 348 + 2 = 350; counting all six would give 354 and fail the raster check
    // of a 350-line picture.
    Grow(image, x + count, band * 6 + rows);
    for (int i = 0; i < count; ++i, ++x) {
      for (int r = 0; r < 6; ++r) {
        if ((bits & (1 << r)) == 0) continue;
        // Uses image.width as Grow has just left it; an index worked out before that call could
        // point into the wrong row.
        const std::size_t at = static_cast<std::size_t>(band * 6 + r) * image.width + x;
        // The colour is copied into the pixel, so redefining the register later changes only what
        // is painted afterwards.
        image.pixels[at] = image.registers[static_cast<std::size_t>(colour)];
        image.set[at] = true;
      }
    }
  };
  std::size_t at = 0;
  while (at < body.size() && image.error.empty()) {
    const char c = body[at];
    if (c >= '?' && c <= '~') {
      paint(c - '?', 1);
      ++at;
    } else if (c == '!') {
      ++at;
      // "!5~" paints '~' five times. The number must be followed directly by a sixel character,
      // which is checked before it is read.
      const int count = ReadNumber(body, at);
      if (count < 0 || at >= body.size() || body[at] < '?' || body[at] > '~') {
        image.error = "bad repeat";
        break;
      }
      paint(body[at] - '?', count);
      ++at;
    } else if (c == '#') {
      ++at;
      const std::vector<int> n = ReadNumbers(body, at);
      colour = std::clamp(n[0], 0, 255);
      // Five numbers define the register and select it: "#1;2;100;0;0" makes register 1 pure red.
      // Fewer only select it, which requires an earlier definition in the same image, since
      // registers start undefined for each one.
      if (n.size() >= 5) {
        if (n[1] != 2) {
          image.error = "colour not in RGB";
          break;
        }
        image.registers[static_cast<std::size_t>(colour)] = {Percent(n[2]), Percent(n[3]),
                                                             Percent(n[4])};
        image.register_defined[static_cast<std::size_t>(colour)] = true;
      } else if (!image.register_defined[static_cast<std::size_t>(colour)]) {
        image.error = "colour register used before it was set";
      }
    } else if (c == '"') {
      ++at;
      const std::vector<int> n = ReadNumbers(body, at);
      if (n.size() != 4) {
        image.error = "raster attributes without four numbers";
        break;
      }
      image.aspect_numerator = n[0];
      image.aspect_denominator = n[1];
      image.raster_width = n[2];
      image.raster_height = n[3];
    } else if (c == '$') {
      // Back to the left edge of the same band, so another colour can be added over the dots
      // already there.
      x = 0;
      ++at;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++image.graphics_new_lines;
      ++at;
    } else {
      image.error = std::string("unexpected byte ") + std::to_string(static_cast<int>(c));
    }
  }
  image.ends_with_new_line = !body.empty() && body.back() == '-';
  // The raster attributes give the picture's size; KORAX paints nothing outside it.
  if (image.raster_width > 0 && image.raster_height > 0) {
    if (image.width > image.raster_width || image.height > image.raster_height) {
      image.error = "pixels outside the raster size";
    }
    // Pads to the declared size, so blank right or bottom edges still count in width and height;
    // the padding stays unset.
    Grow(image, image.raster_width, image.raster_height);
  }
  return image;
}

std::string Inflate(const std::vector<std::uint8_t>& packed, std::string& error) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    error = "inflateInit";
    return {};
  }
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  stream.next_in = const_cast<unsigned char*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  // Each round empties one buffer of output. Input that runs out early makes inflate return
  // something other than Z_OK, which ends the loop; so does output beyond 64 MiB, where result is
  // still Z_OK unless the stream has just finished. Either way only Z_STREAM_END counts as
  // success.
  while (result == Z_OK) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    if (out.size() > 64u << 20) break;
  }
  if (result != Z_STREAM_END) error = "deflate data damaged or cut short";
  inflateEnd(&stream);
  return out;
}

std::uint32_t Big32(const std::string& s, std::size_t at) {
  // Each char goes through uint8_t first: where char is signed, a byte such as 0x89 would
  // otherwise widen to a negative number and fill the upper bits. The caller must make sure four
  // bytes follow `at`.
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3]));
}

void DecodePng(const std::string& png, DecodedPicture& picture) {
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  if (png.compare(0, 8, kSignature) != 0) {
    picture.error = "not a PNG";
    return;
  }
  std::size_t at = 8;
  int width = 0, height = 0, depth = 0, type = -1;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> packed;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 bytes
  // beyond the data. The length does not include them.
  while (at + 12 <= png.size()) {
    const std::uint32_t size = Big32(png, at);
    if (at + 12 + size > png.size()) break;
    const std::string kind = png.substr(at + 4, 4);
    const auto* data = reinterpret_cast<const Bytef*>(png.data() + at + 8);
    // The CRC covers the type and the data but not the length, so it starts at `at` + 4 and
    // carries on over the data.
    const auto crc =
        crc32(crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), 4), data, size);
    if (crc != Big32(png, at + 8 + size)) {
      picture.error = "bad CRC in " + kind;
      return;
    }
    if (kind == "IHDR" && size == 13) {
      width = static_cast<int>(Big32(png, at + 8));
      height = static_cast<int>(Big32(png, at + 12));
      depth = data[8];
      type = data[9];
      if (data[12] != 0) picture.error = "interlaced";
    } else if (kind == "PLTE") {
      for (std::uint32_t i = 0; i + 3 <= size; i += 3)
        palette.push_back({data[i], data[i + 1], data[i + 2]});
    } else if (kind == "IDAT") {
      // The IDAT chunks together form one zlib stream and may be split anywhere, so they are
      // joined before inflating.
      packed.insert(packed.end(), data, data + size);
    } else if (kind == "IEND") {
      break;
    }
    at += 12 + size;
  }
  if (type != 3 || depth < 1 || depth > 8 || width <= 0 || height <= 0 || width > kMaxSide ||
      height > kMaxSide) {
    if (picture.error.empty()) picture.error = "not a palette PNG";
    return;
  }
  const std::string rows = Inflate(packed, picture.error);
  // One filter byte, then the pixels packed and rounded up to whole bytes: width 5 at depth 4 is
  // 20 bits, so 3 bytes and 4 with the filter. The size check below keeps the row indexing within
  // bounds.
  const std::size_t row_bytes = 1 + (static_cast<std::size_t>(width) * depth + 7) / 8;
  if (rows.size() != row_bytes * height) {
    picture.error = "wrong amount of pixel data";
    return;
  }
  Grow(picture, width, height);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * row_bytes;
    if (rows[row] != 0) {
      picture.error = "filtered row";  // the encoder writes none
      return;
    }
    for (int x = 0; x < width; ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * depth;
      const auto byte = static_cast<std::uint8_t>(rows[row + 1 + bit / 8]);
      // Leftmost pixels sit in the high bits. At depth 4, x = 2 starts at bit 8 and shifts the
      // second byte by 4; x = 3 starts at bit 12 and shifts it by 0.
      const int index = (byte >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
      if (static_cast<std::size_t>(index) >= palette.size()) {
        picture.error = "colour outside the palette";
        return;
      }
      picture.pixels[static_cast<std::size_t>(y) * width + x] =
          palette[static_cast<std::size_t>(index)];
      picture.set[static_cast<std::size_t>(y) * width + x] = true;
    }
  }
}

std::vector<std::uint8_t> Base64(std::string_view text, std::string& error) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (c == '=') break;
    if (v < 0) {
      error = "not base64";
      return out;
    }
    // Six bits come in per character and a byte goes out once eight are held. For "TW", 19 << 6 |
    // 22 is 1238 with 12 bits held; shifted right by the 4 left over it gives 77, 'M'. Older bits
    // stay above and are cut off by the cast.
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

}  // namespace

std::vector<DecodedSixel> DecodeSixels(std::string_view bytes) {
  std::vector<DecodedSixel> images;
  std::size_t from = 0;
  for (;;) {
    const std::size_t start = bytes.find("\x1bP", from);
    if (start == std::string_view::npos) break;
    const std::size_t q = bytes.find('q', start);
    const std::size_t end = bytes.find("\x1b\\", start);
    // The 'q' must come before the terminator, or it belongs to later output. The broken entry
    // ends the scan, as there is no reliable end to continue from.
    if (q == std::string_view::npos || end == std::string_view::npos || q > end) {
      DecodedSixel broken;
      broken.offset = start;
      broken.error = "device control string without an end";
      images.push_back(broken);
      break;
    }
    DecodedSixel image = DecodeSixelBody(bytes.substr(q + 1, end - q - 1));
    image.offset = start;
    images.push_back(std::move(image));
    from = end + 2;
  }
  return images;
}

std::string DecodedKitty::Key(std::string_view name) const {
  std::size_t at = 0;
  while (at < keys.size()) {
    const std::size_t comma = std::min(keys.find(',', at), keys.size());
    const std::string_view pair = std::string_view(keys).substr(at, comma - at);
    // The longer size makes pair[name.size()] valid, and the '=' there stops "a" from matching a
    // key that merely begins with it. In "a=T,f=100", "f" skips the first pair and yields "100".
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    at = comma + 1;
  }
  return {};
}

std::vector<DecodedKitty> DecodeKittyPictures(std::string_view bytes) {
  std::vector<DecodedKitty> pictures;
  std::size_t from = 0;
  std::string payload;
  DecodedKitty current;
  bool open = false;
  for (;;) {
    const std::size_t start = bytes.find("\x1b_G", from);
    if (start == std::string_view::npos) break;
    const std::size_t end = bytes.find("\x1b\\", start);
    if (end == std::string_view::npos) break;
    from = end + 2;
    const std::string_view command = bytes.substr(start + 3, end - start - 3);
    const std::size_t semicolon = command.find(';');
    const std::string keys(command.substr(0, semicolon));
    const std::string_view data =
        semicolon == std::string_view::npos ? std::string_view() : command.substr(semicolon + 1);
    // Only the first chunk decides whether this is a picture, and its keys are the ones kept.
    // Later chunks add their data and are asked only for "m".
    if (!open) {
      DecodedKitty first;
      first.keys = keys;
      if (first.Key("a") != "T" && first.Key("a") != "t") continue;  // not a transmission
      current = first;
      current.offset = start;
      payload.clear();
      open = true;
    }
    payload.append(data);
    DecodedKitty chunk;
    chunk.keys = keys;
    // m=1 announces another chunk. Any other value, or none, completes the picture, so one sent in
    // a single piece is decoded at once.
    if (chunk.Key("m") == "1") continue;
    open = false;
    // Decoded only when joined, so a chunk may end in the middle of a base64 group.
    const std::vector<std::uint8_t> png = Base64(payload, current.error);
    if (current.error.empty()) DecodePng(std::string(png.begin(), png.end()), current);
    pictures.push_back(std::move(current));
    // `current` has been moved from, so it gets a fresh value before the next picture.
    current = DecodedKitty{};
  }
  return pictures;
}

int EgaColourOf(Rgb colour) {
  for (int c = 0; c < kCgaColours; ++c) {
    const Rgb& ega = kCgaPalette[static_cast<std::size_t>(c)];
    // Rounding to whole percentages shifts a channel slightly: 170 is sent as 67%, which Percent
    // turns into 171, and 85 as 33%, which becomes 84.
    if (std::abs(ega.r - colour.r) <= 1 && std::abs(ega.g - colour.g) <= 1 &&
        std::abs(ega.b - colour.b) <= 1) {
      return c;
    }
  }
  return -1;
}

}  // namespace korax::testing
