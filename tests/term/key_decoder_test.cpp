// The key decoder against the sequences real terminals send.
#include "term/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korax {
namespace {

// The decoder's times are in nanoseconds, so 40 * kMs is 40 milliseconds. The tests pass the time
// in themselves and need no real waiting.
constexpr std::int64_t kMs = 1'000'000;

// The span owns nothing: the text must live until Feed returns. A plain literal ends at its first
// NUL here, so input holding a NUL has to come as a std::string with its length.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An extended key fills two places in the result, a 0 and then its scan code: F1 gives 0, 59.
// Breaks from Ctrl-C are not among these; TakeBreak hands them out.
std::vector<int> Drain(KeyDecoder& decoder) {
  std::vector<int> keys;
  while (decoder.KeyWaiting()) keys.push_back(decoder.TakeKey());
  return keys;
}

// Feeds everything at once, lets any pending ESC time out, and returns the key bytes.
std::vector<int> Decode(std::string_view input) {
  KeyDecoder decoder;
  decoder.Feed(Bytes(input), 0);
  // A whole second after the bytes, so an ESC still held back is settled. Without this the lone
  // ESC case would end with no key at all.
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
      {"cursor keys CSI", "\033[A\033[B\033[C\033[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"cursor keys SS3", "\033OA\033OB\033OC\033OD", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"Home all forms", "\033[H\033OH\033[1~\033[7~", {0, 71, 0, 71, 0, 71, 0, 71}},
      {"End all forms", "\033[F\033OF\033[4~\033[8~", {0, 79, 0, 79, 0, 79, 0, 79}},
      {"PgUp PgDn Ins Del", "\033[5~\033[6~\033[2~\033[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
      {"Alt letters either case",
       "\033q\033P\033a\033L\033z\033M\033x",
       {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50, 0, 45}},
      {"ESC O alone is Alt+O", "\033O", {0, 24}},
      {"lone ESC after time-out", "\033", {27}},
      {"ESC ESC", "\033\033", {27, 27}},
      {"ESC ESC ESC x", "\033\033\033x", {27, 27, 0, 45}},
      {"ESC ESC and a report", "\033\033[?62c", {27}},
      {"Alt with the top row's digits, - and =",
       "\0331\0332\0339\0330\033-\033=",
       {0, 120, 0, 121, 0, 128, 0, 129, 0, 130, 0, 131}},
      {"ESC then another character", "\033;", {27, ';'}},
      {"Shift-Tab", "\033[Z", {0, 15}},
      {"Shift-Tab with xterm's modifiers", "\033[1;2Z\033[1;5Z\033[1;3Z", {0, 15, 0, 148, 0, 165}},
      {"Backspace both forms", "\x7f\x08", {8, 8}},
      {"Enter, and in newline mode CR LF", "\r|\r\n|", {13, '|', 13, '|'}},
      {"Ctrl-J is byte 10", "\n\n", {10, 10}},
      {"Tab and Ctrl letters", "\t\x01\x1a\x13", {9, 1, 26, 19}},
      {"printable ASCII", "Ab1 ~#", {'A', 'b', '1', ' ', '~', '#'}},
      {"Ctrl-Space dropped", std::string("a\0b", 3), {'a', 'b'}},
      {"UTF-8 in the code page", "\xc3\xa9\xc3\xbc\xc2\xa3\xe2\x96\x91", {130, 129, 156, 176}},
      {"UTF-8 outside the code page dropped", "x\xe2\x82\xac\xf0\x9f\x98\x80y", {'x', 'y'}},
      {"UTF-8 broken off, next byte kept", "\xc3z\x80", {'z'}},
      {"paste markers dropped, text kept", "\033[200~hi\033[201~", {'h', 'i'}},
      {"unknown CSI dropped whole", "\033[99~\033[16~\033[22~\033[1;2Xk", {'k'}},
      {"device reports dropped", "\033[?62;4c\033[12;40R\033[>1;2c", {}},
      {"kitty reply dropped", "\033_Gi=31;OK\033\\x", {'x'}},
      {"OSC reply ended by BEL dropped", "\033]11;rgb:0000/0000/0000\x07y", {'y'}},
      {"mouse report dropped", "\033[<0;12;5M", {}},
      {"long parameters do not leak",
       "\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17Pq\033[99999999999~r",
       {'q', 'r'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.input), c.keys) << c.name;
  }
}

// Shift, Ctrl and Alt with the function and cursor keys, in the forms xterm (and the terminals
// that follow it), rxvt and the Linux console send, are the PC's own scan codes.
TEST(KeyDecoder, ModifiedKeysAreThePcsOwnScanCodes) {
  struct ScanCase {
    const char* name;
    std::string input;
    int scan;
  };
  // A worked modifier: 6 is 1 + 1 + 4, Shift and Ctrl, and on F1 gives Ctrl's 94, not Shift's 84.
  // 7 is 1 + 2 + 4, Alt and Ctrl, and gives Alt's 104. In rxvt's ESC [ 25 ^ the number already
  // means Shift-F3 and the ^ adds Ctrl, so it gives Ctrl-F3, 96. A doubled ESC before a cursor or
  // function key is Alt, so no separate 27 comes out.
  const std::vector<ScanCase> cases = {
      // xterm: CSI 1 ; m P-S for F1-F4, CSI n ; m ~ for the rest; m is 1 + Shift 1, Alt 2, Ctrl 4.
      {"Shift-F1", "\033[1;2P", 84},
      {"Shift-F2", "\033[1;2Q", 85},
      {"Shift-F3", "\033[1;2R", 86},
      {"Shift-F4", "\033[1;2S", 87},
      {"Shift-F5", "\033[15;2~", 88},
      {"Shift-F10", "\033[21;2~", 93},
      {"Ctrl-F1", "\033[1;5P", 94},
      {"Ctrl-F2", "\033[1;5Q", 95},
      {"Ctrl-F10", "\033[21;5~", 103},
      {"Alt-F1", "\033[1;3P", 104},
      {"Alt-F3", "\033[1;3R", 106},
      {"Alt-F10", "\033[21;3~", 113},
      {"Meta-F1 as Alt", "\033[1;9P", 104},
      {"Ctrl-Shift-F1: Ctrl wins", "\033[1;6P", 94},
      {"Ctrl-Alt-F1: Alt wins", "\033[1;7P", 104},
      {"F3 as a numbered key", "\033[13;2~", 86},
      {"kitty's event type after a colon", "\033[1;2:1P", 84},
      {"F11", "\033[23~", 133},
      {"F12", "\033[24~", 134},
      {"Shift-F11", "\033[23;2~", 135},
      {"Shift-F12", "\033[24;2~", 136},
      {"Ctrl-F11", "\033[23;5~", 137},
      {"Ctrl-F12", "\033[24;5~", 138},
      {"Alt-F11", "\033[23;3~", 139},
      {"Alt-F12", "\033[24;3~", 140},
      {"Ctrl-Left", "\033[1;5D", 115},
      {"Ctrl-Right", "\033[1;5C", 116},
      {"Ctrl-End", "\033[1;5F", 117},
      {"Ctrl-PgDn", "\033[6;5~", 118},
      {"Ctrl-Home", "\033[1;5H", 119},
      {"Ctrl-PgUp", "\033[5;5~", 132},
      {"Ctrl-Up", "\033[1;5A", 141},
      {"Ctrl-Down", "\033[1;5B", 145},
      {"Ctrl-Ins", "\033[2;5~", 146},
      {"Ctrl-Del", "\033[3;5~", 147},
      {"Alt-Home", "\033[1;3H", 151},
      {"Alt-Up", "\033[1;3A", 152},
      {"Alt-PgUp", "\033[5;3~", 153},
      {"Alt-Left", "\033[1;3D", 155},
      {"Alt-Right", "\033[1;3C", 157},
      {"Alt-End", "\033[1;3F", 159},
      {"Alt-Down", "\033[1;3B", 160},
      {"Alt-PgDn", "\033[6;3~", 161},
      {"Alt-Ins", "\033[2;3~", 162},
      {"Alt-Del", "\033[3;3~", 163},
      {"Shift-Up stays Up, as on the PC", "\033[1;2A", 72},
      {"Shift-Del stays Del", "\033[3;2~", 83},
      // The SS3 forms some terminals send with a modifier.
      {"SS3 Shift-F1", "\033O2P", 84},
      {"SS3 Ctrl-F4 with its 1", "\033O1;5S", 97},
      {"SS3 Ctrl-Up", "\033O5A", 141},
      // rxvt: $ Shift, ^ Ctrl, @ Ctrl-Shift; shifted F-keys numbered on from F11; Alt as ESC.
      {"rxvt Ctrl-F1", "\033[11^", 94},
      {"rxvt Ctrl-F10", "\033[21^", 103},
      {"rxvt Ctrl-F12", "\033[24^", 138},
      {"rxvt Shift-F11", "\033[23$", 135},
      {"rxvt Shift-F12", "\033[24$", 136},
      {"rxvt Shift-F3", "\033[25~", 86},
      {"rxvt Shift-F10", "\033[34~", 93},
      {"rxvt Ctrl-Shift-F3: Ctrl wins", "\033[25^", 96},
      {"rxvt Ctrl-Shift-F1", "\033[11@", 94},
      {"rxvt Ctrl-Home", "\033[7^", 119},
      {"rxvt Ctrl-End", "\033[8^", 117},
      {"rxvt Ctrl-PgUp", "\033[5^", 132},
      {"rxvt Ctrl-Del", "\033[3^", 147},
      {"rxvt Shift-Home stays Home", "\033[7$", 71},
      {"rxvt Ctrl-Left", "\033Od", 115},
      {"rxvt Ctrl-Right", "\033Oc", 116},
      {"rxvt Ctrl-Up", "\033Oa", 141},
      {"rxvt Ctrl-Down", "\033Ob", 145},
      {"rxvt Shift-Left stays Left", "\033[d", 75},
      {"rxvt Alt-F1", "\033\033[11~", 104},
      {"rxvt Alt-Up", "\033\033[A", 152},
      {"rxvt Alt-Ctrl-Left", "\033\033Od", 155},
      // The Linux console's F1-F5.
      {"console F1", "\033[[A", 59},
      {"console F5", "\033[[E", 63},
  };
  for (const ScanCase& c : cases) {
    // The whole result must be this one pair, so a stray ESC or a leftover parameter digit fails
    // the row as well as a wrong scan code.
    EXPECT_EQ(Decode(c.input), (std::vector<int>{0, c.scan})) << c.name;
  }
}

// The console counts its shifted function keys from Shift-F1; elsewhere ESC [ 25 ~ is Shift-F3.
TEST(KeyDecoder, TheLinuxConsoleNumbersItsShiftedFunctionKeysFromShiftF1) {
  struct DialectCase {
    std::string input;
    std::vector<int> console, others;
  };
  // The console's count runs two keys behind: 25 is Shift-F1 (84) there and Shift-F3 (86)
  // elsewhere, 34 is Shift-F8 (91) against Shift-F10 (93).
  const std::vector<DialectCase> cases = {
      {"\033[25~", {0, 84}, {0, 86}},   {"\033[26~", {0, 85}, {0, 87}},
      {"\033[28~", {0, 86}, {0, 88}},   {"\033[34~", {0, 91}, {0, 93}},
      {"\033[23~", {0, 133}, {0, 133}},  // F11 on both, never F1
  };
  for (const DialectCase& c : cases) {
    KeyDecoder console;
    // The dialect is set before the bytes go in, because Feed turns a finished sequence into its
    // key at once. No Tick is needed: each input here ends in its final ~.
    console.set_dialect(KeyDialect::kLinuxConsole);
    console.Feed(Bytes(c.input), 0);
    // The label leaves out the leading ESC, so a failure prints [25~ as text.
    EXPECT_EQ(Drain(console), c.console) << c.input.substr(1);
    EXPECT_EQ(Decode(c.input), c.others) << c.input.substr(1);
  }
}

TEST(KeyDecoder, LoneEscWaitsForItsDeadline) {
  KeyDecoder decoder;
  // Starting at 100 ms rather than 0 shows that the deadline counts from the time given to Feed.
  decoder.Feed(Bytes("\033"), 100 * kMs);
  EXPECT_FALSE(decoder.KeyWaiting());
  // ASSERT, because the lines below read through the optional and it must hold a value.
  ASSERT_TRUE(decoder.deadline_ns().has_value());
  EXPECT_EQ(*decoder.deadline_ns(), 100 * kMs + KeyDecoder::kEscapeTimeoutNs);
  // One nanosecond early gives nothing; the deadline itself is already late enough, so the limit
  // is inclusive.
  decoder.Tick(*decoder.deadline_ns() - 1);
  EXPECT_FALSE(decoder.KeyWaiting());
  decoder.Tick(*decoder.deadline_ns());
  EXPECT_EQ(Drain(decoder), std::vector<int>{27});
  // Once the ESC is settled the deadline is gone, so a caller that sleeps until it has nothing
  // more to wake for.
  EXPECT_FALSE(decoder.deadline_ns().has_value());
}

TEST(KeyDecoder, TimingSeparatesEscFromAltAndJoinsSplitSequences) {
  // ESC and a letter far apart are Esc and the letter, not Alt.
  KeyDecoder slow;
  slow.Feed(Bytes("\033"), 0);
  // No Tick comes between the two, so Feed must settle the old ESC from its own time before it
  // reads x. Otherwise a busy program that feeds late would turn Esc and x into Alt+X.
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
  // The pieces come at 0, 10 and 20 ms and together make ESC [ 15 ~, which is F5, scan code 63.
  split.Feed(Bytes("5~"), 20 * kMs);
  EXPECT_EQ(Drain(split), (std::vector<int>{0, 63}));

  // A sequence broken off is dropped, and what comes later is read afresh.
  KeyDecoder broken;
  broken.Feed(Bytes("\033[1"), 0);
  // At 100 ms the held ESC [ 1 is stale. It goes without a trace, not even a 27, and 5 and ~ are
  // ordinary typed characters.
  broken.Feed(Bytes("5~"), 100 * kMs);
  EXPECT_EQ(Drain(broken), (std::vector<int>{'5', '~'}));
}

// Only a LF that comes in the same read as its CR belongs to Enter: Ctrl-J pressed after Enter
// is a key of its own.
TEST(KeyDecoder, ALineFeedIsEntersOnlyWhenItArrivesWithItsCr) {
  KeyDecoder decoder;
  decoder.Feed(Bytes("\r"), 0);
  decoder.Feed(Bytes("\n"), 300 * kMs);
  EXPECT_EQ(Drain(decoder), (std::vector<int>{13, 10}));
}

TEST(KeyDecoder, CtrlCIsABreakNoticeNotAKey) {
  KeyDecoder decoder;
  // The literal is in two parts because c is a hex digit: written together, \x03c would be read as
  // a single escape.
  decoder.Feed(Bytes("ab\x03"
                     "c\x03"),
               0);
  EXPECT_TRUE(decoder.TakeBreak());  // noticed before the keys queued ahead of it
  // Breaks are counted, not just flagged: two Ctrl-C give true twice, and the third call false.
  EXPECT_TRUE(decoder.TakeBreak());
  EXPECT_FALSE(decoder.TakeBreak());
  EXPECT_EQ(Drain(decoder), (std::vector<int>{'a', 'b', 'c'}));
}

TEST(KeyDecoder, FloodIsCappedAndNeverSplitsAnExtendedKey) {
  KeyDecoder decoder;
  // This fills the queue to one byte short of its capacity, the one state in which a single key
  // still fits and an extended one does not.
  const std::string flood(KeyDecoder::kQueueCapacity - 1, 'x');
  decoder.Feed(Bytes(flood), 0);
  decoder.Feed(Bytes("\033OP"), 0);  // one byte of room left: F1 needs two
  decoder.Feed(Bytes("yz"), 0);
  const std::vector<int> keys = Drain(decoder);
  // Of what follows the flood only y gets in: F1 is dropped whole, y takes the last byte and z
  // finds the queue full. ASSERT, as the checks below look at the last two keys.
  ASSERT_EQ(keys.size(), KeyDecoder::kQueueCapacity);
  EXPECT_EQ(keys.back(), 'y');
  // An x just before y shows that F1 left no lone 0 behind, which would have turned the next key
  // into a scan code.
  EXPECT_EQ(keys[keys.size() - 2], 'x');

  // After draining, keys flow again.
  decoder.Feed(Bytes("\033OP"), 0);
  // Taking the keys out makes room again, and the dropped F1 has left no state that spoils the new
  // one.
  EXPECT_EQ(Drain(decoder), (std::vector<int>{0, 59}));
}

}  // namespace
}  // namespace korax
