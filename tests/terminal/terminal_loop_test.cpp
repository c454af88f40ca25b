// The terminal loop: the bytes the drive receives for typed lines and keys, bit-rate switching,
// the axis prefix, lines too long for the buffer, and the answer line.
#include "terminal/terminal_loop.hpp"

#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "support/screen_picture.hpp"
#include "terminal_rig.hpp"

namespace korax {
namespace {

using testing::DefaultPort;
using testing::Ms;
using testing::Padded;
using testing::Rig;
using testing::Row;
using testing::RunTerminal;
using testing::ScriptedPeer;

// One run of the loop: the raw key bytes and everything the port must have sent by the end. The
// expected bytes are a std::string because a sent line may contain a zero byte, which would end a
// C string early.
struct LineCase {
  const char* name;
  std::vector<std::uint8_t> keys;
  std::string sent;
};

// A literal given here ends at its first zero byte, so keys that contain one are built with Ext.
std::vector<std::uint8_t> Text(std::string_view s) { return {s.begin(), s.end()}; }
// The first part is taken by value and extended, so calls can be nested to build longer scripts.
std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// An extended key arrives as two bytes, a zero and then its scan code.
std::vector<std::uint8_t> Ext(std::uint8_t scan) { return {0, scan}; }

TEST(TerminalLoop, BytesOnTheLineForTypedKeys) {
  const std::vector<LineCase> cases = {
      {"plain line", Text("#05\r"), "#05\r"},
      {"enter first is swallowed", Text("\r\rab\r"), "ab\r"},
      {"backspace first is sent alone", Text("\b"), "\b"},
      {"escape first", Text("\x1b"), "\x1b"},
      {"tab first", Text("\t"), "\t"},
      {"byte 200 first", {200}, "\xc8"},
      {"backspace erases", Text("ab\bc\r"), "ac\r"},
      {"backspace past the start then enter", Text("a\b\b\r"), "\r"},
      {"F10 first starts a line with D", Cat(Ext(keys::kF10), Text("X\r")), "DX\r"},
      {"Home first starts a line with G", Cat(Ext(keys::kHome), Text("\r")), "G\r"},
      {"Alt-Q first is a control byte", Ext(16), "\x10"},
      {"Shift-F1 first starts a line with T", Cat(Ext(84), Text("X\r")), "TX\r"},
      {"Ctrl-F2 first starts a line with _", Cat(Ext(95), Text("X\r")), "_X\r"},
      {"Alt-F3 first starts a line with j", Cat(Ext(106), Text("X\r")), "jX\r"},
      {"F11 first is a control byte", Ext(133), "\x85"},
      {"Up", Ext(keys::kUp), "\x1e"},
      {"Left", Ext(keys::kLeft), "\x1d"},
      {"Right", Ext(keys::kRight), "\x1c"},
      {"Down", Ext(keys::kDown), "\x1f"},
      {"Ctrl-J first is sent alone", Text("\n"), "\n"},
      {"Ctrl-J inside a line is a byte of it", Text("a\nb\r"), "a\nb\r"},
      {"Shift-Tab first is a control byte", Ext(15), "\x0f"},
      {"Alt-1 first starts a line with x", Cat(Ext(120), Text("X\r")), "xX\r"},
      {"Alt-= first is a control byte", Ext(131), "\x83"},
      {"F3 inside a line is two bytes of it", Cat(Text("a"), Cat(Ext(keys::kF3), Text("\r"))),
       std::string("a\0=\r", 4)},
  };
  for (const LineCase& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    DefaultPort(rig.keys);
    for (std::uint8_t b : c.keys) rig.keys.Bytes({b});
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.name;
    EXPECT_EQ(rig.port.SentText(), c.sent) << c.name;
  }
}

TEST(TerminalLoop, SentLineStaysOnRowEightAndAnswerLineIsCleared) {
  ScriptedPeer peer;
  peer.Answer("#05", "250\r");
  Rig rig(&peer);
  // Idle holds back the second line until the first has been dealt with, so there is an answer on
  // row 10 to clear.
  DefaultPort(rig.keys).Type("#05\r").Idle().Type("#06\r");
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  // The answer to #05 came and was shown; sending #06 cleared it again.
  EXPECT_EQ(Row(rig.k.screen, 8, 30), Padded("Command : #06").substr(0, 51));
  // Columns 40 to 80, everything after the "Answer  : " label, must be blank.
  EXPECT_EQ(Row(rig.k.screen, 10, 40, 41), std::string(41, ' '));
  EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8}));
}

TEST(TerminalLoop, AnswerIsShownOnRowTenInBlue) {
  ScriptedPeer peer;
  peer.Answer("#05", "250\r");
  Rig rig(&peer);
  DefaultPort(rig.keys).Type("#05\r");
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
  // The blank after 250 shows that the closing CR leaves no character on the row.
  EXPECT_EQ(Row(rig.k.screen, 10, 30, 14), "Answer  : 250 ");
  EXPECT_EQ(rig.k.screen.At(40, 10).attr, 0x71);
  EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8}));
}

// The answer has columns 40 to 78: of 60 characters 39 are shown and the last two columns stay
// blank. A leading line feed must not move the answer down, nor a backspace carry it into the
// label.
TEST(TerminalLoop, AnswerNeverLeavesItsRow) {
  struct Case {
    std::string reply;
    std::string shown;
  } cases[] = {
      {std::string(60, 'x') + "\r", std::string(39, 'x') + "  "},
      {"\n250\r", "250" + std::string(38, ' ')},
      {"\b\b7\r", "7" + std::string(40, ' ')},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    peer.Answer("?", c.reply);
    Rig rig(&peer);
    DefaultPort(rig.keys).Type("?\r");
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
    EXPECT_EQ(Row(rig.k.screen, 10, 30, 51), "Answer  : " + c.shown) << c.reply;
    EXPECT_EQ(Row(rig.k.screen, 11), std::string(80, ' ')) << c.reply;
  }
}

// The limit passes from the 19th tick after the first byte.
TEST(TerminalLoop, TimeOutAtNineteenTicksNotEighteen) {
  for (std::uint32_t ticks : {18u, 19u}) {
    ScriptedPeer peer;
    peer.SendAt(0, "1");
    // A byte needs its transmission time to arrive, so the CR starts that much earlier and is
    // complete 0.01 ms after the tick, just on the far side of it.
    peer.SendAt(testing::TickTimeNs(ticks) + Ms(0.01) - testing::ByteTimeNs(1200), "\r");
    Rig rig(&peer);
    DefaultPort(rig.keys);
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
    const bool out = ticks == 19;
    // After 18 ticks the answer counts and its "1" stays on row 10. After 19 the message takes the
    // command field instead, and the part of the answer already received is not left on the
    // screen.
    EXPECT_EQ(Row(rig.k.screen, 8, 40, 9), out ? "Time out!" : "         ") << ticks;
    EXPECT_EQ(Row(rig.k.screen, 10, 40, 1), out ? " " : "1") << ticks;
    if (out) {
      EXPECT_EQ(rig.k.screen.At(40, 8).attr, 0x71);
    }
  }
}

// The line holds 39 characters and its CR; what would pass that is refused with the bell.
TEST(TerminalLoop, LongLinesStopAtThirtyNineCharacters) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    std::string sent;
    std::uint32_t bells;
  };
  const std::string a38(38, 'a'), a39(39, 'a');
  // Of 45 characters 39 are taken and 6 refused, one bell each, and the CR still has its place. A
  // backspace on a full line frees a place, so the b fits silently. After 38 characters only one
  // place is left, so F3 is refused whole with one bell and its zero is not kept.
  const std::vector<Case> cases = {
      {"45 characters", Text(std::string(45, 'a') + "\r"), a39 + "\r", 6},
      {"39 characters", Text(a39 + "\r"), a39 + "\r", 0},
      {"backspace on a full line", Text(a39 + "\bb\r"), a38 + "b\r", 0},
      {"extended key without room for both bytes", Cat(Text(a38), Cat(Ext(keys::kF3), Text("\r"))),
       a38 + "\r", 1},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    DefaultPort(rig.keys);
    for (std::uint8_t b : c.keys) rig.keys.Bytes({b});
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.name;
    EXPECT_EQ(rig.port.SentText(), c.sent) << c.name;
    EXPECT_EQ(rig.k.screen.bell_count(), c.bells) << c.name;
    // Even a full line ends at column 78, so nothing may run over to row 9.
    EXPECT_EQ(Row(rig.k.screen, 9), std::string(80, ' ')) << c.name;
    // The slot is copied at its full size and compared only as far as the sent bytes, CR included.
    // The first line sent goes into slot 0.
    const std::string history(rig.k.HistoryRing[0].begin(), rig.k.HistoryRing[0].end());
    EXPECT_EQ(history.substr(0, c.sent.size()), c.sent) << c.name;
  }
}

TEST(TerminalLoop, BitRateCommandsSwitchAfterTheCrHasLeft) {
  struct Case {
    const char* line;
    LineSettings settings;
    const char* message;
  } cases[] = {
      {"bh", k9600Bps, "Baud Rate Change to 9600bps"},
      {"BH", k9600Bps, "Baud Rate Change to 9600bps"},
      {"Bm", k4800Bps, "Baud Rate Change to 4800bps"},
      {"bL", k1200Bps, "Baud Rate Change to 1200bps"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;  // stays at 1200: bytes sent after a switch would arrive garbled
    Rig rig(&peer);
    DefaultPort(rig.keys).Type(c.line).Enter();
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.line;
    // The first entry is start-up's own set-up, the second comes from the command.
    EXPECT_EQ(rig.port.inits(), (std::vector<LineSettings>{k1200Bps, c.settings})) << c.line;
    // The peer listens at 1200 throughout, so it can only get the line whole if the switch waits
    // for the CR.
    ASSERT_EQ(peer.lines().size(), 1u) << c.line;
    EXPECT_EQ(peer.lines()[0], c.line);
    // The start-up text is 40 characters and the new message 27, so the padding also proves that
    // the longer text was erased.
    EXPECT_EQ(Row(rig.k.screen, 6, 20, 61), Padded(c.message).substr(0, 61)) << c.line;
    EXPECT_EQ(rig.k.screen.At(20, 6).attr, 0x74) << c.line;
    // The message fills columns 20 to 46 in red; column 47 must already be blue again.
    EXPECT_EQ(rig.k.screen.At(19 + 27, 6).attr, 0x74) << c.line;
    EXPECT_EQ(rig.k.screen.At(20 + 27, 6).attr, 0x71) << c.line;
    EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8})) << c.line;
  }
}

TEST(TerminalLoop, OtherLinesStartingWithBAreOrdinaryCommands) {
  // A rate command is exactly two characters. A third letter, a leading blank or a missing rate
  // letter makes it an ordinary line, and the backspace in the last case leaves just "b".
  for (const char* line : {"B", "BHX", " BH", "BX", "bh\b"}) {
    ScriptedPeer peer;
    Rig rig(&peer);
    DefaultPort(rig.keys).Type(line).Enter();
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << line;
    EXPECT_EQ(rig.port.inits().size(), 1u) << line;
    // Start-up's confirmation is still on row 6, so no rate message replaced it.
    EXPECT_EQ(Row(rig.k.screen, 6, 20, 4), "Init") << line;
  }
}

TEST(TerminalLoop, AxisPrefixFollowsTheLastColon) {
  struct Case {
    const char* line;
    std::string prefix;     // AxisPrefix afterwards
    std::string top_right;  // row 1 from column 75
  } cases[] = {
      {"#05", "*:", "*:    "},
      {"1:#05", "1:", "1:    "},
      {"1:2:#05", "1:2:", "1:2:  "},
      {"12345678:#05", "12345678:", "123456"},  // the rest on row 2: below
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    DefaultPort(rig.keys).Type(c.line).Enter();
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.line;
    EXPECT_EQ(std::string(rig.k.AxisPrefix.data()), c.prefix) << c.line;
    EXPECT_EQ(Row(rig.k.screen, 1, 75, 6), c.top_right) << c.line;
    EXPECT_EQ(rig.k.screen.At(75, 1).attr, std::string(c.line) == "#05" ? 0x70 : 0x71) << c.line;
  }
}

// A prefix longer than the six columns from (75, 1) goes on at the left of row 2, so two axes
// that differ behind their sixth character look different; a shorter one after it takes the
// old tail away. The top right and row 2, as pictures, after each line.
TEST(TerminalLoop, ALongAxisPrefixGoesOnAtTheLeftOfRowTwo) {
  const struct {
    std::vector<std::string> lines;
    const char* top_right;  // from column 70 of row 1
    const char* row_two;
  } cases[] = {
      {{"SPINDLE1:#00"}, "Axis SPINDL", "E1:"},
      {{"SPINDLE1:#00", "SPINDLE2:#00"}, "Axis SPINDL", "E2:"},
      {{"GANTRY-AXIS-LEFT-2:#00"}, "Axis GANTRY", "-AXIS-LEFT-2:"},
      {{"ABCDE:#00"}, "Axis ABCDE:", ""},
      {{"ABCDEF:#00"}, "Axis ABCDEF", ":"},
      {{"GANTRY-AXIS-LEFT-2:#00", "1:#05"}, "Axis 1:", ""},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    DefaultPort(rig.keys);
    for (const std::string& line : c.lines) rig.keys.Type(line).Enter();
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone) << c.lines.back();
    const testing::Picture top_right{
        .text = c.top_right,
        .attributes = "rrrrb",
        .legend = testing::kTerminalLegend,
        .area = {70, 1, 80, 1},
    };
    EXPECT_TRUE(testing::ScreenShows(rig.k.screen, top_right)) << c.lines.back();
    const testing::Picture row_two{
        .text = c.row_two,
        .attributes = "b",
        .legend = testing::kTerminalLegend,
        .area = testing::Rows(2, 2),
    };
    EXPECT_TRUE(testing::ScreenShows(rig.k.screen, row_two)) << c.lines.back();
  }
}

}  // namespace
}  // namespace korax
