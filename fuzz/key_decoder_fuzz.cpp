// Fuzz target for the terminal key decoder: arbitrary bytes at arbitrary times never crash it,
// never give more key bytes than came in, never half an extended key, and leave nothing pending
// once the escape time has passed; runs of known keys, split anywhere, decode exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "term/key_decoder.hpp"

namespace {

using korax::KeyDecoder;

constexpr std::int64_t kMs = 1'000'000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

bool IsScanCode(std::uint8_t scan) {
  // F1-F10, the cursor block and Alt+letters; Shift, Ctrl and Alt with F1-F10 (84-113) and the
  // cursor keys; F11 and F12 with theirs (133-140) and the enhanced keyboard's Ctrl and Alt
  // cursor keys; Shift-, Ctrl- and Alt-Tab (15, 148, 165); Alt with the top row (120-131).
  return scan == 15 || scan == 148 || scan == 165 || (scan >= 120 && scan <= 131) ||
         (scan >= 59 && scan <= 68) || (scan >= 71 && scan <= 83) || (scan >= 16 && scan <= 25) ||
         (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50) || (scan >= 84 && scan <= 113) ||
         (scan >= 115 && scan <= 119) || (scan >= 132 && scan <= 141) ||
         (scan >= 145 && scan <= 147) ||
         (scan >= 151 && scan <= 163 && scan != 154 && scan != 156 && scan != 158);
}

// Takes every queued key; an extended key's 0 must come with a real scan code behind it.
void Drain(KeyDecoder& decoder, std::vector<std::uint8_t>& out) {
  while (decoder.KeyWaiting()) {
    const std::uint8_t key = decoder.TakeKey();
    out.push_back(key);
    if (key != 0) continue;
    if (!decoder.KeyWaiting()) Fail("half an extended key");
    const std::uint8_t scan = decoder.TakeKey();
    if (!IsScanCode(scan)) Fail("extended key with an unknown scan code");
    out.push_back(scan);
  }
}

// Arbitrary chunks at arbitrary steps in time, as a terminal and a user might send them.
void RawBytes(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::int64_t now = 0;
  std::size_t in = 0;
  std::size_t ctrl_c = 0;
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = control & 0x0F;
    now += (control >> 4) * 2 * kMs;  // 0 to 30 ms: either side of the escape time
    if (const auto deadline = decoder.deadline_ns(); deadline && *deadline <= now) {
      decoder.Tick(now);
    }
    const std::size_t take = length < size - i ? length : size - i;
    for (std::size_t j = 0; j < take; ++j) ctrl_c += data[i + j] == 3;
    decoder.Feed({data + i, take}, now);
    in += take;
    i += take;
    Drain(decoder, out);
    if (out.size() > in) Fail("more key bytes out than terminal bytes in");
  }
  std::size_t breaks = 0;
  while (decoder.TakeBreak()) ++breaks;
  if (breaks > ctrl_c) Fail("more breaks than Ctrl-C bytes");

  // Once the escape time has passed nothing may stay pending, and keys decode afresh.
  if (const auto deadline = decoder.deadline_ns()) {
    if (*deadline - now > KeyDecoder::kEscapeTimeoutNs) Fail("deadline too far ahead");
    now = *deadline;
    decoder.Tick(now);
  }
  if (decoder.deadline_ns()) Fail("still pending after its deadline");
  Drain(decoder, out);
  out.clear();
  constexpr std::uint8_t kUp[] = {27, '[', 'A', 'x'};
  decoder.Feed(kUp, now + kMs);
  Drain(decoder, out);
  if (out != std::vector<std::uint8_t>{0, 72, 'x'}) Fail("a key after a pause was not read afresh");
}

struct Token {
  std::string_view bytes;
  std::vector<std::uint8_t> keys;
};

const std::vector<Token>& Tokens() {
  static const std::vector<Token> tokens = {
      {"a", {'a'}},
      {"Z", {'Z'}},
      {"[", {'['}},
      {"O", {'O'}},
      {"~", {'~'}},
      {"1", {'1'}},
      {";", {';'}},
      {" ", {' '}},
      {"\r", {13}},
      {"\n", {10}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\t", {9}},
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[C", {0, 77}},
      {"\x1b[D", {0, 75}},
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1bOA", {0, 72}},
      {"\x1bOH", {0, 71}},
      {"\x1bOP", {0, 59}},
      {"\x1bOS", {0, 62}},
      {"\x1bO2P", {0, 84}},
      {"\x1bOM", {13}},
      {"\x1b[1~", {0, 71}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[11~", {0, 59}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[17~", {0, 64}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[3;5~", {0, 147}},
      {"\x1b[1;5A", {0, 141}},
      {"\x1b[1;2P", {0, 84}},
      {"\x1b[1;5Q", {0, 95}},
      {"\x1b[23~", {0, 133}},
      {"\x1b[24;3~", {0, 140}},
      {"\x1b[23$", {0, 135}},
      {"\x1b[11^", {0, 94}},
      {"\x1bOd", {0, 115}},
      {"\x1b[[A", {0, 59}},
      {"\x1b[[E", {0, 63}},
      {"\x1b"
       "a",
       {0, 30}},
      {"\x1bQ", {0, 16}},
      {"\x1b"
       "1",
       {0, 120}},
      {"\x1b=", {0, 131}},
      {"\x1b;", {27, ';'}},
      {"\x1b[Z", {0, 15}},
      {"\x1b\x1b[A", {0, 152}},
      {"\x1b[200~", {}},
      {"\x1b[201~", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[>41;354;0c", {}},
      {"\x1b[12;40R", {}},
      {"\x1b[<0;10;5M", {}},
      {"\x1b]11;rgb:0000/0000/0000\x07", {}},
      {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\", {}},
      {"\x1b_Gi=1;OK\x1b\\", {}},
      {"\xc3\xa9", {130}},
      {"\xe2\x96\x91", {176}},
  };
  return tokens;
}

// A run of known keys; each input byte picks a key, whether its bytes are split over two
// reads, and whether the user pauses after it. Bytes of one key always arrive within the
// escape time of each other.
void KnownKeys(const std::uint8_t* data, std::size_t size) {
  const std::vector<Token>& tokens = Tokens();
  KeyDecoder decoder;
  std::int64_t now = 0;
  std::vector<std::uint8_t> expected;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t pick = data[i];
    const std::size_t index = pick % (tokens.size() + 1);
    const bool lone_escape = index == tokens.size();
    const std::string_view bytes = lone_escape ? std::string_view("\x1b", 1) : tokens[index].bytes;
    if (lone_escape) {
      expected.push_back(27);
    } else {
      expected.insert(expected.end(), tokens[index].keys.begin(), tokens[index].keys.end());
    }
    const std::size_t split = bytes.size() > 1 ? 1 + (pick >> 5) % (bytes.size() - 1) : 0;
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (split > 0 && (pick & 0x10) != 0) {
      decoder.Feed({raw, split}, now);
      now += 20 * kMs;
      decoder.Feed({raw + split, bytes.size() - split}, now);
    } else {
      decoder.Feed({raw, bytes.size()}, now);
    }
    // A lone Esc is only a key once the time has passed; a pause may follow any key.
    if (lone_escape || (pick & 0x08) != 0) {
      now += KeyDecoder::kEscapeTimeoutNs + kMs;
      decoder.Tick(now);
    } else {
      now += kMs;
    }
    Drain(decoder, out);
  }
  if (out != expected) Fail("a run of known keys decoded differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    RawBytes(data + 1, size - 1);
  } else {
    KnownKeys(data + 1, size - 1);
  }
  return 0;
}
