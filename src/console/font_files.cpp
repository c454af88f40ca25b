// Font file lookup, whole-file reading and a small inflater for the gzipped console fonts (the
// only packed files we read, so no compression library is needed).
#include "console/font_files.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace korax {

namespace {

std::vector<std::string> DefaultStrokePath() { return {".", "/usr/share/hershey-fonts"}; }

std::vector<std::string> DefaultBitmapFiles() {
  // PC-shaped 8 x 14 faces with a Unicode table first, so code page 437 maps exactly; a font
  // in the PC's own order last.
  const std::array<const char*, 3> dirs = {
      "/usr/share/consolefonts/", "/usr/share/kbd/consolefonts/", "/lib/kbd/consolefonts/"};
  const std::array<const char*, 5> names = {"Uni2-VGA14.psf.gz", "Uni1-VGA14.psf.gz",
                                            "Lat15-VGA14.psf.gz", "default8x14.psf.gz",
                                            "cp850-8x14.psf.gz"};
  std::vector<std::string> files;
  for (const char* name : names) {
    for (const char* dir : dirs) files.push_back(std::string(dir) + name);
  }
  return files;
}

std::vector<std::string>& StrokePath() {
  static std::vector<std::string> path = DefaultStrokePath();
  return path;
}

std::vector<std::string>& BitmapFiles() {
  static std::vector<std::string> files = DefaultBitmapFiles();
  return files;
}

// --- inflate (RFC 1951) ---

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}

  std::uint32_t Bits(int need) {
    std::uint32_t value = buffer_;
    while (count_ < need) {
      if (pos_ >= in_.size()) {
        failed_ = true;
        return 0;
      }
      value |= static_cast<std::uint32_t>(in_[pos_++]) << count_;
      count_ += 8;
    }
    buffer_ = value >> need;
    count_ -= need;
    return value & ((1U << need) - 1U);
  }
  // Stored blocks start on a byte boundary.
  void Align() {
    buffer_ = 0;
    count_ = 0;
  }
  bool Byte(std::uint8_t& out) {
    if (pos_ >= in_.size()) return failed_ = true, false;
    out = in_[pos_++];
    return true;
  }
  bool failed() const { return failed_; }
  std::size_t pos() const { return pos_; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::uint32_t buffer_ = 0;
  int count_ = 0;
  bool failed_ = false;
};

constexpr int kMaxBits = 15;
constexpr int kMaxLengthCodes = 288;
constexpr int kMaxDistanceCodes = 30;

// Canonical Huffman code as counts per length and symbols in code order.
struct Huffman {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, kMaxLengthCodes> symbol{};
};

// False when the lengths over-subscribe the code; incomplete codes are allowed (a lone
// distance code is legal) and fail only if an unused code turns up.
bool Build(Huffman& h, std::span<const std::uint8_t> lengths) {
  h.count.fill(0);
  for (std::uint8_t len : lengths) ++h.count[len];
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = left * 2 - h.count[static_cast<std::size_t>(len)];
    if (left < 0) return false;
  }
  std::array<std::uint16_t, kMaxBits + 1> offset{};
  for (int len = 1; len < kMaxBits; ++len) {
    offset[static_cast<std::size_t>(len + 1)] = static_cast<std::uint16_t>(
        offset[static_cast<std::size_t>(len)] + h.count[static_cast<std::size_t>(len)]);
  }
  for (std::size_t sym = 0; sym < lengths.size(); ++sym) {
    if (lengths[sym] != 0) h.symbol[offset[lengths[sym]]++] = static_cast<std::uint16_t>(sym);
  }
  return true;
}

int Decode(BitReader& bits, const Huffman& h) {
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    code |= static_cast<int>(bits.Bits(1));
    if (bits.failed()) return -1;
    const int count = h.count[static_cast<std::size_t>(len)];
    if (code - count < first) return h.symbol[static_cast<std::size_t>(index + (code - first))];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool Codes(BitReader& bits, const Huffman& lengths, const Huffman& distances,
           std::vector<std::uint8_t>& out, std::size_t limit) {
  for (;;) {
    int sym = Decode(bits, lengths);
    if (sym < 0) return false;
    if (sym < 256) {
      if (out.size() >= limit) return false;
      out.push_back(static_cast<std::uint8_t>(sym));
      continue;
    }
    if (sym == 256) return true;
    sym -= 257;
    if (sym >= static_cast<int>(kLengthBase.size())) return false;
    const std::size_t len = kLengthBase[static_cast<std::size_t>(sym)] +
                            bits.Bits(kLengthExtra[static_cast<std::size_t>(sym)]);
    const int dsym = Decode(bits, distances);
    if (dsym < 0 || dsym >= static_cast<int>(kDistanceBase.size())) return false;
    const std::size_t dist = kDistanceBase[static_cast<std::size_t>(dsym)] +
                             bits.Bits(kDistanceExtra[static_cast<std::size_t>(dsym)]);
    if (bits.failed() || dist > out.size() || out.size() + len > limit) return false;
    for (std::size_t i = 0; i < len; ++i) out.push_back(out[out.size() - dist]);
  }
}

bool Stored(BitReader& bits, std::vector<std::uint8_t>& out, std::size_t limit) {
  bits.Align();
  std::array<std::uint8_t, 4> head{};
  for (auto& b : head) {
    if (!bits.Byte(b)) return false;
  }
  const unsigned len = head[0] | (head[1] << 8);
  const unsigned nlen = head[2] | (head[3] << 8);
  if ((len ^ 0xFFFFU) != nlen || out.size() + len > limit) return false;
  for (unsigned i = 0; i < len; ++i) {
    std::uint8_t b = 0;
    if (!bits.Byte(b)) return false;
    out.push_back(b);
  }
  return true;
}

bool Fixed(BitReader& bits, std::vector<std::uint8_t>& out, std::size_t limit) {
  static const auto tables = [] {
    std::array<std::uint8_t, kMaxLengthCodes> len{};
    for (int i = 0; i < kMaxLengthCodes; ++i) {
      len[static_cast<std::size_t>(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    }
    std::array<std::uint8_t, kMaxDistanceCodes> dist{};
    dist.fill(5);
    std::pair<Huffman, Huffman> h;
    Build(h.first, len);
    Build(h.second, dist);
    return h;
  }();
  return Codes(bits, tables.first, tables.second, out, limit);
}

bool Dynamic(BitReader& bits, std::vector<std::uint8_t>& out, std::size_t limit) {
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  const int nlen = static_cast<int>(bits.Bits(5)) + 257;
  const int ndist = static_cast<int>(bits.Bits(5)) + 1;
  const int ncode = static_cast<int>(bits.Bits(4)) + 4;
  if (bits.failed() || nlen > kMaxLengthCodes || ndist > kMaxDistanceCodes) return false;

  std::array<std::uint8_t, 19> code_lengths{};
  for (int i = 0; i < ncode; ++i) {
    code_lengths[kOrder[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(bits.Bits(3));
  }
  Huffman lencode;
  if (bits.failed() || !Build(lencode, code_lengths)) return false;

  std::array<std::uint8_t, kMaxLengthCodes + kMaxDistanceCodes> lengths{};
  int index = 0;
  while (index < nlen + ndist) {
    const int sym = Decode(bits, lencode);
    if (sym < 0) return false;
    if (sym < 16) {
      lengths[static_cast<std::size_t>(index++)] = static_cast<std::uint8_t>(sym);
      continue;
    }
    std::uint8_t value = 0;
    int repeat = 0;
    if (sym == 16) {
      if (index == 0) return false;
      value = lengths[static_cast<std::size_t>(index - 1)];
      repeat = 3 + static_cast<int>(bits.Bits(2));
    } else if (sym == 17) {
      repeat = 3 + static_cast<int>(bits.Bits(3));
    } else {
      repeat = 11 + static_cast<int>(bits.Bits(7));
    }
    if (bits.failed() || index + repeat > nlen + ndist) return false;
    while (repeat-- > 0) lengths[static_cast<std::size_t>(index++)] = value;
  }
  if (lengths[256] == 0) return false;  // no end-of-block code

  Huffman lencodes, distcodes;
  const std::span<const std::uint8_t> all(lengths);
  if (!Build(lencodes, all.first(static_cast<std::size_t>(nlen)))) return false;
  if (!Build(distcodes,
             all.subspan(static_cast<std::size_t>(nlen), static_cast<std::size_t>(ndist)))) {
    return false;
  }
  return Codes(bits, lencodes, distcodes, out, limit);
}

bool Inflate(BitReader& bits, std::vector<std::uint8_t>& out, std::size_t limit) {
  for (;;) {
    const std::uint32_t last = bits.Bits(1);
    const std::uint32_t type = bits.Bits(2);
    if (bits.failed()) return false;
    bool ok = false;
    if (type == 0) {
      ok = Stored(bits, out, limit);
    } else if (type == 1) {
      ok = Fixed(bits, out, limit);
    } else if (type == 2) {
      ok = Dynamic(bits, out, limit);
    }
    if (!ok || bits.failed()) return false;
    if (last != 0) return true;
  }
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::uint8_t b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

std::uint32_t Le32(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
         static_cast<std::uint32_t>(in[at + 2]) << 16 |
         static_cast<std::uint32_t>(in[at + 3]) << 24;
}

}  // namespace

void SetStrokeFontPath(std::vector<std::string> directories) {
  StrokePath() = directories.empty() ? DefaultStrokePath() : std::move(directories);
}
std::span<const std::string> StrokeFontPath() { return StrokePath(); }

void SetBitmapFontFiles(std::vector<std::string> files) {
  BitmapFiles() = files.empty() ? DefaultBitmapFiles() : std::move(files);
}
std::span<const std::string> BitmapFontFiles() { return BitmapFiles(); }

std::optional<std::string> FindFontFile(std::span<const std::string> directories,
                                        std::string_view name) {
  for (const std::string& dir : directories) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
  }
  return std::nullopt;
}

bool Gunzip(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  constexpr std::size_t kHeader = 10;
  if (in.size() < kHeader + 8 || in[0] != 0x1F || in[1] != 0x8B || in[2] != 8) return false;
  const std::uint8_t flags = in[3];
  std::size_t pos = kHeader;
  if ((flags & 0x04) != 0) {  // extra field
    if (pos + 2 > in.size()) return false;
    pos += 2 + (in[pos] | (in[pos + 1] << 8));
  }
  for (std::uint8_t flag : {std::uint8_t{0x08}, std::uint8_t{0x10}}) {  // name, comment
    if ((flags & flag) == 0) continue;
    while (pos < in.size() && in[pos] != 0) ++pos;
    ++pos;
  }
  if ((flags & 0x02) != 0) pos += 2;  // header CRC
  if (pos + 8 > in.size()) return false;

  BitReader bits(in.subspan(pos));
  if (!Inflate(bits, out, limit)) return false;
  const std::size_t trailer = pos + bits.pos();
  if (trailer + 8 > in.size()) return false;
  return Le32(in, trailer) == Crc32(out) &&
         Le32(in, trailer + 4) == static_cast<std::uint32_t>(out.size());
}

bool ReadFontFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::vector<std::uint8_t> raw;
  std::array<char, 4096> chunk{};
  while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
    const auto got = static_cast<std::size_t>(file.gcount());
    if (raw.size() + got > limit) return false;
    raw.insert(raw.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  if (file.bad()) return false;
  if (raw.size() >= 2 && raw[0] == 0x1F && raw[1] == 0x8B) return Gunzip(raw, out, limit);
  out = std::move(raw);
  return true;
}

}  // namespace korax
