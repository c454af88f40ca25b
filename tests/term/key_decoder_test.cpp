// The key decoder against the sequences real terminals send.
#include "term/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korax {
namespace {

constexpr std::int64_t kMs = 1'000'000;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<int> Drain(KeyDecoder& decoder) {
  std::vector<int> keys;
  while (decoder.KeyWaiting()) keys.push_back(decoder.TakeKey());
  return keys;
}

// Feeds everything at once, lets any pending ESC time out, and returns the key bytes.
std::vector<int> Decode(std::string_view input) {
  KeyDecoder decoder;
  decoder.Feed(Bytes(input), 0);
  decoder.Tick(1000 * kMs);
  return Drain(decoder);
}

struct Case {
  const char* name;
  std::string input;
  std::vector<int> keys;
};

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
  const std::vector<Case> cases = {
      {"F1-F4 SS3", "\033OP\033OQ\033OR\033OS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F1-F5 VT220",
       "\033[11~\033[12~\033[13~\033[14~\033[15~",
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"F6-F10", "\033[17~\033[18~\033[19~\033[20~\033[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"Linux console F1-F5",
       "\033[[A\033[[B\033[[C\033[[D\033[[E",
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"modified F-keys read as plain",
       "\033[1;2P\033[1;5R\033O2S\033[15;2~\033[21;5~",
       {0, 59, 0, 61, 0, 62, 0, 63, 0, 68}},
      {"cursor keys CSI", "\033[A\033[B\033[C\033[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"cursor keys SS3", "\033OA\033OB\033OC\033OD", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"modified cursor key", "\033[1;5A", {0, 72}},
      {"Home all forms", "\033[H\033OH\033[1~\033[7~", {0, 71, 0, 71, 0, 71, 0, 71}},
      {"End all forms", "\033[F\033OF\033[4~\033[8~", {0, 79, 0, 79, 0, 79, 0, 79}},
      {"PgUp PgDn Ins Del", "\033[5~\033[6~\033[2~\033[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
      {"Alt letters either case",
       "\033q\033P\033a\033L\033z\033M\033x",
       {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50, 0, 45}},
      {"ESC O alone is Alt+O", "\033O", {0, 24}},
      {"lone ESC after time-out", "\033", {27}},
      {"ESC ESC", "\033\033", {27, 27}},
      {"ESC then digit",
       "\033"
       "5",
       {27, '5'}},
      {"Backspace both forms", "\x7f\x08", {8, 8}},
      {"Enter both forms", "\r\n", {13, 13}},
      {"Tab and Ctrl letters", "\t\x01\x1a\x13", {9, 1, 26, 19}},
      {"printable ASCII", "Ab1 ~#", {'A', 'b', '1', ' ', '~', '#'}},
      {"Ctrl-Space dropped", std::string("a\0b", 3), {'a', 'b'}},
      {"UTF-8 in the code page", "\xc3\xa9\xc3\xbc\xc2\xa3\xe2\x96\x91", {130, 129, 156, 176}},
      {"UTF-8 outside the code page dropped", "x\xe2\x82\xac\xf0\x9f\x98\x80y", {'x', 'y'}},
      {"UTF-8 broken off, next byte kept", "\xc3z\x80", {'z'}},
      {"paste markers dropped, text kept", "\033[200~hi\033[201~", {'h', 'i'}},
      {"unknown CSI dropped whole", "\033[99~\033[23~\033[1;2X\033[Zk", {'k'}},
      {"device reports dropped", "\033[?62;4c\033[12;40R\033[>1;2c", {}},
      {"kitty reply dropped", "\033_Gi=31;OK\033\\x", {'x'}},
      {"OSC reply ended by BEL dropped", "\033]11;rgb:0000/0000/0000\x07y", {'y'}},
      {"mouse report dropped", "\033[<0;12;5M", {}},
      {"long parameters do not leak",
       "\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17Pq\033[99999999999~r",
       {0, 59, 'q', 'r'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.input), c.keys) << c.name;
  }
}

TEST(KeyDecoder, LoneEscWaitsForItsDeadline) {
  KeyDecoder decoder;
  decoder.Feed(Bytes("\033"), 100 * kMs);
  EXPECT_FALSE(decoder.KeyWaiting());
  ASSERT_TRUE(decoder.deadline_ns().has_value());
  EXPECT_EQ(*decoder.deadline_ns(), 100 * kMs + KeyDecoder::kEscapeTimeoutNs);
  decoder.Tick(*decoder.deadline_ns() - 1);
  EXPECT_FALSE(decoder.KeyWaiting());
  decoder.Tick(*decoder.deadline_ns());
  EXPECT_EQ(Drain(decoder), std::vector<int>{27});
  EXPECT_FALSE(decoder.deadline_ns().has_value());
}

TEST(KeyDecoder, TimingSeparatesEscFromAltAndJoinsSplitSequences) {
  // ESC and a letter far apart are Esc and the letter, not Alt.
  KeyDecoder slow;
  slow.Feed(Bytes("\033"), 0);
  slow.Feed(Bytes("x"), 40 * kMs);
  EXPECT_EQ(Drain(slow), (std::vector<int>{27, 'x'}));

  // ESC and a letter close together are Alt+letter.
  KeyDecoder quick;
  quick.Feed(Bytes("\033"), 0);
  quick.Feed(Bytes("x"), 5 * kMs);
  EXPECT_EQ(Drain(quick), (std::vector<int>{0, 45}));

  // A sequence arriving in pieces is still one key.
  KeyDecoder split;
  split.Feed(Bytes("\033["), 0);
  split.Feed(Bytes("1"), 10 * kMs);
  split.Feed(Bytes("5~"), 20 * kMs);
  EXPECT_EQ(Drain(split), (std::vector<int>{0, 63}));

  // A sequence broken off is dropped, and what comes later is read afresh.
  KeyDecoder broken;
  broken.Feed(Bytes("\033[1"), 0);
  broken.Feed(Bytes("5~"), 100 * kMs);
  EXPECT_EQ(Drain(broken), (std::vector<int>{'5', '~'}));
}

TEST(KeyDecoder, CtrlCIsABreakNoticeNotAKey) {
  KeyDecoder decoder;
  decoder.Feed(Bytes("ab\x03"
                     "c\x03"),
               0);
  EXPECT_TRUE(decoder.TakeBreak());  // noticed before the keys queued ahead of it
  EXPECT_TRUE(decoder.TakeBreak());
  EXPECT_FALSE(decoder.TakeBreak());
  EXPECT_EQ(Drain(decoder), (std::vector<int>{'a', 'b', 'c'}));
}

TEST(KeyDecoder, FloodIsCappedAndNeverSplitsAnExtendedKey) {
  KeyDecoder decoder;
  const std::string flood(KeyDecoder::kQueueCapacity - 1, 'x');
  decoder.Feed(Bytes(flood), 0);
  decoder.Feed(Bytes("\033OP"), 0);  // one byte of room left: F1 needs two
  decoder.Feed(Bytes("yz"), 0);
  const std::vector<int> keys = Drain(decoder);
  ASSERT_EQ(keys.size(), KeyDecoder::kQueueCapacity);
  EXPECT_EQ(keys.back(), 'y');
  EXPECT_EQ(keys[keys.size() - 2], 'x');

  // After draining, keys flow again.
  decoder.Feed(Bytes("\033OP"), 0);
  EXPECT_EQ(Drain(decoder), (std::vector<int>{0, 59}));
}

}  // namespace
}  // namespace korax
