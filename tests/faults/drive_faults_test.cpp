// A drive that misbehaves (silent, no CR, noise, over-long lines, control bytes, another bit
// rate) in every state of the terminal loop and the tools: no hang beyond the untimed waits,
// which Ctrl-Break ends, and drive text that never leaves its place on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "records/test_files.hpp"
#include "terminal/terminal_rig.hpp"

namespace korax {
namespace {

using sim::Fault;
using testing::DefaultPort;
using testing::Ms;
using testing::Rig;
using testing::Row;
using testing::RowTrimmed;
using testing::RunTerminal;
using testing::ScriptedPeer;

// Replies that a faulty line can bring, each ended by CR so the tools can go on.
const std::vector<std::string> kBadReplies = {
    std::string(300, 'x') + "\r",                 // far longer than any buffer
    std::string("\n\b\b\b\ay\r"),                 // bytes that move the cursor
    std::string("\xff\xff\x00\x01\x1b[2J\r", 9),  // 0xFF, NUL, an escape sequence
    std::string("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\r"),
};

struct ToolCase {
  const char* name;
  std::uint8_t key;
  const char* after_key;  // typed after the function key
  // Where the drive's text may go: its fields, and where the control-byte rules carry it
  // (a line feed one row down, a long status answer wrapping inside the panel). The rest of
  // the screen (labels, title, key legend, what lies outside the panel) must stay as it is.
  int first_row, last_row, first_column, last_column;
  int spill_row;  // the free row below a page, where the last row's line feed lands (0: none)
  int note_row;   // where the editors say which values were cut to fit a slot (0: none)
};

const ToolCase kTools[] = {
    {"parameter editor", keys::kF7, "1", 1, 22, 25, 80, 23, 24},
    {"status page", keys::kF8, "", 3, 23, 50, 80, 0, 0},
    {"data table", keys::kF9, "", 1, 22, 12, 80, 23, 24},
};

// Runs up to the tool's page with every answer `reply` and returns the screen there.
TextScreen ToolScreen(const ToolCase& tool, const std::string& reply) {
  ScriptedPeer peer;
  peer.AnswerOthers(reply);
  for (int n = 0; n < 48; ++n) {  // the data table's entry selections get no answer
    peer.Answer(
        "#DTPT=" + std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)},
        "");
  }
  Rig rig(&peer);
  DefaultPort(rig.keys).Key(tool.key).Type(tool.after_key);
  EXPECT_EQ(RunTerminal(rig), testing::kScriptDone)
      << tool.name << ": the page must wait for a key";
  return rig.k.screen;
}

TEST(BadAnswers, ToolPagesKeepDriveTextOffTheirLabelsAndLegends) {
  for (const ToolCase& tool : kTools) {
    const TextScreen good = ToolScreen(tool, "12\r");
    for (const std::string& reply : kBadReplies) {
      const TextScreen bad = ToolScreen(tool, reply);
      const bool cut = tool.note_row != 0 && reply.size() > kValueSlotBytes;
      if (cut) {
        EXPECT_EQ(Row(bad, tool.note_row, 1, 46), "Cut to 11 characters, not sent unless retyped:")
            << tool.name;
      }
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns; ++col) {
          const bool field = (row >= tool.first_row && row <= tool.last_row &&
                              col >= tool.first_column && col <= tool.last_column) ||
                             row == tool.spill_row || (cut && row == tool.note_row);
          if (field) continue;
          EXPECT_EQ(bad.At(col, row), good.At(col, row))
              << tool.name << " reply of " << reply.size() << " bytes, cell (" << col << "," << row
              << ")\n"
              << Row(bad, row);
        }
      }
    }
  }
}

// The untimed waits wait for ever on a drive that does not finish its answer; Ctrl-Break is the
// way out, with exit status 130 and the tool's screen left as it was.
TEST(BadAnswers, UntimedWaitsEndOnlyByBreakWithTheToolScreenInPlace) {
  struct Case {
    Fault fault;
    std::uint8_t key;
    const char* after_key;
    const char* first_query;
    int marker_row;
    const char* marker;  // text of the tool's screen that must still be there
  } cases[] = {
      {Fault::kSilent, keys::kF7, "1", "#00\r", 25, " F1:Exit  F2:Send  F3:Save"},
      {Fault::kNoCr, keys::kF7, "1", "#00\r", 25, " F1:Exit  F2:Send  F3:Save"},
      {Fault::kSilent, keys::kF8, "", "!inst\r", 2, "***** TELK Driver Status *****"},
      {Fault::kNoCr, keys::kF8, "", "!inst\r", 2, "***** TELK Driver Status *****"},
      {Fault::kSilent, keys::kF9, "", "#DTPT=00\r*DTPT\r", 25, " F1:Exit  F2:Send  F3:Save"},
      {Fault::kNoCr, keys::kF9, "", "#DTPT=00\r*DTPT\r", 25, " F1:Exit  F2:Send  F3:Save"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.drive.set_fault(c.fault);
    DefaultPort(rig.keys).Key(c.key).Type(c.after_key).Idle().Break();
    EXPECT_EQ(RunTerminal(rig), 130) << static_cast<int>(c.key);
    const std::string sent = rig.port.SentText();
    EXPECT_EQ(sent.substr(sent.size() - std::string(c.first_query).size()), c.first_query)
        << "nothing after the first query";
    const TextScreen& s = rig.k.screen;
    const std::string marker(c.marker);
    EXPECT_EQ(
        Row(s, c.marker_row, 1 + (c.key == keys::kF8 ? 49 : 0), static_cast<int>(marker.size())),
        marker)
        << static_cast<int>(c.key);
    if (c.key != keys::kF8) {  // the status panel covers only the right of the screen
      EXPECT_NE(Row(s, 8, 30, 10), "Command : ") << "the terminal screen must not be redrawn";
    }
  }
}

// A drive that answers late or garbles its answers: every tool finishes, the terminal screen
// comes back each time and F1 ends the run cleanly.
TEST(BadAnswers, EveryToolFinishesOverASlowOrNoisyDrive) {
  for (const Fault fault : {Fault::kSlow, Fault::kNoise}) {
    Rig rig;
    rig.drive.set_fault(fault);
    DefaultPort(rig.keys).Type("#00\r");
    rig.keys.Idle().Key(keys::kF7).Type("1").Idle().Key(keys::kF1);  // read, then leave
    rig.keys.Idle().Key(keys::kF8).Idle().Enter();
    rig.keys.Idle().Key(keys::kF9).Idle().Key(keys::kF1);
    rig.keys.Idle().Key(keys::kF1);
    EXPECT_EQ(RunTerminal(rig), 0) << static_cast<int>(fault);
    int parameters = 0, status = 0, entries = 0;
    for (const std::string& line : rig.drive.received_lines()) {
      parameters += line.size() == 3 && line[0] == '#';
      status += line.size() == 5 && (line[0] == '!' || line[0] == '#');
      entries += line == "*DTPT";
    }
    EXPECT_EQ(parameters, 1 + 64) << "the typed #00 and the whole set";
    EXPECT_EQ(status, 15);
    EXPECT_EQ(entries, 48) << "the whole data table was read";
  }
}

// The terminal's answer line over a drive that never ends its answers or runs at another rate.
TEST(BadAnswers, TerminalLoopReportsAndStaysOnItsRows) {
  {
    Rig rig;
    rig.drive.set_fault(Fault::kNoCr);
    DefaultPort(rig.keys).Type("#00\r").Idle().Key(keys::kF1);
    EXPECT_EQ(RunTerminal(rig), 0);
  }
  {
    Rig rig;
    rig.drive.set_fault(Fault::kNoCr);
    DefaultPort(rig.keys).Type("#00\r");
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
    EXPECT_EQ(Row(rig.k.screen, 8, 40, 9), "Time out!");
    EXPECT_EQ(RowTrimmed(rig.k.screen, 10), std::string(29, ' ') + "Answer  :");
  }
  {
    // The drive runs at 9600 while the PC runs at 1200: every byte is garbage both ways.
    Rig rig;
    rig.drive.set_bps(9600);
    DefaultPort(rig.keys).Type("#00\r#01\r");
    EXPECT_EQ(RunTerminal(rig), testing::kScriptDone);
    for (int row : {9, 11, 12}) EXPECT_EQ(Row(rig.k.screen, row), std::string(80, ' ')) << row;
    // F7 then waits for an answer the drive cannot give; Ctrl-Break still works.
    Rig tool;
    tool.drive.set_bps(9600);
    DefaultPort(tool.keys).Key(keys::kF7).Type("1").Idle().Break();
    EXPECT_EQ(RunTerminal(tool), 130);
  }
}

// A scripted drive for the transfer, with drive A: and the current directory in a temporary
// directory (the transfer's log goes to the current directory).
struct TransferRig {
  ScriptedPeer peer;
  Rig rig{&peer};
  testing::TempDrive drive{rig.k};
  std::filesystem::path old_cwd = std::filesystem::current_path();
  TransferRig() { std::filesystem::current_path(drive.path()); }
  ~TransferRig() { std::filesystem::current_path(old_cwd); }
};

// Every line of a whole-file transfer interrupted by a bad answer: each is logged with its
// line number, an answer without CR is cut off after a second, and only rows 12 and 13 change.
TEST(BadAnswers, WholeFileTransferLogsEveryInterruption) {
  const std::vector<std::string> replies = {
      std::string(300, 'x') + "\r", std::string("\n\b\a\xff\r", 5),
      std::string("\x00\x00zz", 4),  // never a CR
  };
  for (const std::string& reply : replies) {
    TransferRig t;
    t.peer.AnswerOthers(reply);
    t.drive.Write("job.txt", testing::Dos("one\ntwo\nthree\n"));
    DefaultPort(t.rig.keys).Key(keys::kF6).Type("a:job.txt").Enter();
    EXPECT_EQ(RunTerminal(t.rig), testing::kScriptDone) << reply.size();
    const std::string log = t.drive.Read("TELK.ERR");
    EXPECT_EQ(log.substr(0, 15), testing::Dos("E-S at line 1\n")) << log;
    EXPECT_EQ(t.peer.lines().size(), 4u) << "three file lines and the lone CR after";
    const TextScreen& s = t.rig.k.screen;
    for (int row : {2, 3, 4, 5, 7, 9, 11, 14, 15, 20, 23}) {
      EXPECT_EQ(Row(s, row), std::string(80, ' ')) << "row " << row << " reply " << reply.size();
    }
    EXPECT_EQ(Row(s, 13, 30, 11), "E-S at line") << reply.size();
    EXPECT_EQ(Row(s, 8, 30, 10), "Command : ");
    EXPECT_EQ(Row(s, 10, 30, 10), "Answer  : ");
  }
}

// Graph mode fed with answers that are no numbers, too long, or never ended: each plots as a
// point, and F3 brings back the terminal screen exactly as it was.
TEST(BadAnswers, GraphModePlotsGarbageAndGivesTheScreenBack) {
  const std::vector<std::string> stream = {
      std::string(300, '9') + "\r", std::string("\xff\xff\r", 3),
      std::string("\0\0\r", 3),     "\n\b\b\r",
      "-99999999999999999999\r",    "12",  // the last never ends: a time-out
  };
  for (const bool leave : {false, true}) {
    ScriptedPeer peer;
    Rig rig(&peer);
    DefaultPort(rig.keys).Key(keys::kF3).Type("0\r1\r10\r");
    std::int64_t at = Ms(500);
    for (const std::string& answer : stream) {
      peer.SendAt(at, answer);
      at += Ms(3000);  // each is whole (or timed out) before the next
    }
    if (leave) rig.keys.At(at + Ms(2000)).Key(keys::kF3);
    TextScreen before;
    EXPECT_EQ(rig.Run([&](Korax& k) {
      AskPortAndDrawScreen(k);
      before = k.screen;
      TerminalLoop(k);
    }),
              testing::kScriptDone);
    if (!leave) {
      EXPECT_TRUE(rig.k.GraphMode);
      // At 1200 bps the 300-byte line outlasts the second: it times out in pieces, each a point.
      EXPECT_GE(rig.k.PlotX, -1 + 10 * static_cast<int>(stream.size())) << "a point each";
      EXPECT_EQ((rig.k.PlotX + 1) % 10, 0);
      continue;
    }
    EXPECT_FALSE(rig.k.GraphMode);
    EXPECT_FALSE(rig.k.graphics.active());
    EXPECT_TRUE(testing::SameScreen(rig.k.screen, before));
  }
}

}  // namespace
}  // namespace korax
