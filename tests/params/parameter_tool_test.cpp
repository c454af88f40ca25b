// The parameter tool: the menu, the bytes of reading and sending the set, the drive-mode screen
// and the way back to the terminal.
#include "params/parameter_tool.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "records/test_files.hpp"
#include "sim/simulated_drive.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_picture.hpp"
#include "values/value_text.hpp"

namespace korax {
namespace {

using testing::Picture;
using testing::Rig;
using testing::Row;
using testing::RowTrimmed;
using testing::SameScreen;
using testing::ScreenShows;
using testing::ScriptedPeer;
using testing::Two;

// A peer answering "#nn" with "v<n>" and CR, except where a test sets its own answer first.
void AnswerAll(ScriptedPeer& peer) {
  for (int n = 0; n < 64; ++n) peer.Answer("#" + Two(n), "v" + std::to_string(n) + "\r");
}

// #09 and #33 answered longer than a value holds, the rest as AnswerAll answers them.
void AnswerTwoTooLong(ScriptedPeer& peer) {
  peer.Answer("#09", "123456789012345\r");
  peer.Answer("#33", "ABCDEFGHIJKL\r");
  AnswerAll(peer);
}

std::string ReadCommands() {
  std::string bytes;
  for (int n = 0; n < 64; ++n) bytes += "#" + Two(n) + "\r";
  return bytes;
}

// A terminal screen with something in every cell, so a restore that misses a cell shows.
void PaintTerminal(Korax& k) {
  for (int row = 1; row <= 25; ++row) {
    k.screen.SetAttribute(static_cast<std::uint8_t>(0x70 + row % 8));
    k.screen.MoveCursor(1, row);
    for (int col = 1; col <= 80; ++col) {
      if (row == 25 && col == 80) break;  // the last cell would scroll the screen
      k.screen.WriteChar(static_cast<std::uint8_t>('A' + (row + col) % 26));
    }
  }
  k.screen.SetAttribute(0x71);
  k.screen.MoveCursor(52, 8);
}

void ExpectBackAtTerminal(const Korax& k, const TextScreen& before) {
  EXPECT_TRUE(SameScreen(k.screen, before));
  EXPECT_EQ(k.screen.Attribute(), 0x71);
  EXPECT_EQ(k.screen.CursorColumn(), 40);
  EXPECT_EQ(k.screen.CursorRow(), 8);
  EXPECT_EQ(k.line.CommandBuffer[0], kCr);
}

// Checks at every byte the PC sends that the drive has nothing left to say: each command goes
// out only after the whole previous answer has come in.
class InTurnPeer : public LinePeer {
 public:
  explicit InTurnPeer(ScriptedPeer& inner) : inner_(inner) {}
  void Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) override {
    if (inner_.NextByteTime()) ++early_bytes;
    inner_.Receive(byte, now_ns, sender_bps);
  }
  std::optional<std::int64_t> NextByteTime() const override { return inner_.NextByteTime(); }
  std::uint8_t TakeByte(int receiver_bps) override { return inner_.TakeByte(receiver_bps); }
  int early_bytes = 0;

 private:
  ScriptedPeer& inner_;
};

TEST(ParameterTool, MenuOtherKeysReturnWithTheScreenAsItWas) {
  const struct {
    const char* what;
    std::uint8_t key;
  } cases[] = {{"Enter", keys::kEnter}, {"Escape", keys::kEscape}, {"x", 'x'}, {"3", '3'}};
  for (const auto& c : cases) {
    ScriptedPeer peer;
    Rig rig(&peer);
    PaintTerminal(rig.k);
    const TextScreen before = rig.k.screen;
    rig.keys.Bytes({c.key});
    EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned) << c.what;
    ExpectBackAtTerminal(rig.k, before);
    EXPECT_EQ(rig.port.SentText(), "") << c.what;
  }
}

TEST(ParameterTool, FunctionKeyAtTheMenuLeavesItsScanCodeQueued) {
  ScriptedPeer peer;
  Rig rig(&peer);
  PaintTerminal(rig.k);
  const TextScreen before = rig.k.screen;
  rig.keys.Key(keys::kF8);
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned);
  ExpectBackAtTerminal(rig.k, before);
  EXPECT_TRUE(KeyWaiting(rig.k));
  EXPECT_EQ(ReadKey(rig.k), keys::kF8);
}

TEST(ParameterTool, MenuText) {
  ScriptedPeer peer;
  Rig rig(&peer);
  PaintTerminal(rig.k);
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone);  // waits at the menu
  const Picture menu{
      .text = R"(
         Please select a item by typing the number
         1-----working with telk
         2-----working with disk
         press any other keys to exit





















)",
      .attributes = "b",
      .legend = {{'b', 0x71}},
  };
  EXPECT_TRUE(ScreenShows(rig.k.screen, menu));
}

TEST(ParameterTool, ReadsZeroToSixtyThreeEachAfterThePreviousAnswer) {
  ScriptedPeer script;
  AnswerAll(script);
  InTurnPeer peer(script);
  Rig rig(&peer);
  rig.keys.Type("1");
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone);  // now in the editor
  EXPECT_EQ(rig.port.SentText(), ReadCommands());
  EXPECT_EQ(peer.early_bytes, 0);
  for (int n = 0; n < 64; ++n) {
    EXPECT_EQ(ValueChars(rig.k.ParameterTable[static_cast<std::size_t>(n)]),
              "v" + std::to_string(n));
  }
}

TEST(ParameterTool, DriveModeScreen) {
  ScriptedPeer peer;
  AnswerAll(peer);
  Rig rig(&peer);
  rig.keys.Type("1");
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone);
  const TextScreen& s = rig.k.screen;
  // Page 1 in white on blue with its first row lit in white on green, the keys on row 25.
  const Picture page{
      .text = R"(
 resolution         # 0=v0
                    # 1=v1
 pole no.           # 2=v2
 rated current      # 3=v3
 current limit      # 4=v4
                    # 5=v5
                    # 6=v6
 Max. speed         # 7=v7
 sensing mode       # 8=v8
 input mode         # 9=v9
                    #10=v10
 I/O type           #11=v11
 initial mode       #12=v12
 electric gear(d)   #13=v13
 electric gear(n)   #14=v14
 electric volum     #15=v15
 electric trimmer   #16=v16
 position T. const  #17=v17
 velocity T. const  #18=v18
 accel. Gain        #19=v19
 Gain low           #20=v20
 KORAX mode         #21=v21


 F1:Exit  F2:Send  F3:Save  F4:Compare  F5:Print  F6:Undo
)",
      .attributes = R"(
g
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggb
)",
      .legend = {{'b', 0x1F}, {'g', 0x2F}},
  };
  EXPECT_TRUE(ScreenShows(s, page));
  EXPECT_EQ(s.CursorColumn(), 25);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(rig.k.parameter_page, 1);
}

// What the drive sends is the value, byte for byte, within the slot: a lone CR is empty, a
// byte behind a CR starts the next value, an answer too long for a slot keeps 11 characters
// (and is not written back, as it is not the drive's value).
TEST(ParameterTool, SendWritesBackWhatWasRead) {
  ScriptedPeer peer;
  peer.Answer("#07", "\r");
  peer.Answer("#03", "5\r\n");
  peer.Answer("#04", "x\r");
  peer.Answer("#09", "123456789012345\r");
  AnswerAll(peer);
  Rig rig(&peer);
  rig.keys.Type("1").Idle().Key(keys::kF2);
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned);

  std::string writes;
  for (int n = 0; n < 64; ++n) {
    std::string value = "v" + std::to_string(n);
    if (n == 3) value = "5";
    if (n == 4) value = "\nx";
    if (n == 7) value = "";
    if (n == 9) continue;
    writes += "#" + Two(n) + "=" + value + "\r";
  }
  EXPECT_EQ(rig.port.SentText(), ReadCommands() + writes);
  EXPECT_EQ(rig.k.ParameterTable[9][11], kCr);
  EXPECT_EQ(rig.k.ParameterTable[10][0], 'v');  // the long answer did not spill
}

// An answer left on the line before "1" (here with a line feed behind it) is dropped: it does
// not become #00's value and shift every value by one, and F2 writes each value back to its
// own parameter.
TEST(ParameterTool, AStaleAnswerOnTheLineIsDropped) {
  ScriptedPeer peer;
  AnswerAll(peer);
  peer.SendAt(0, "stale\r\n");
  Rig rig(&peer);
  rig.time.AdvanceBy(testing::Ms(100));
  rig.keys.Type("1").Idle().Key(keys::kF2);
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned);
  std::string writes;
  for (int n = 0; n < 64; ++n) writes += "#" + Two(n) + "=v" + std::to_string(n) + "\r";
  EXPECT_EQ(rig.port.SentText(), ReadCommands() + writes);
}

// A read out of step with the drive (here a line it sent unasked behind the answer to #20) is
// shown as the Part reads it, each line taken for the next value; row 24 says so, and F2 sends
// only the values retyped, so no value that may be another parameter's goes back. The tool
// sends its own bytes only: no lone CR first.
TEST(ParameterTool, AReadOutOfStepIsShownButNotSentBackUnlessRetyped) {
  for (const bool send : {false, true}) {
    Rig rig;
    rig.drive.set_fault(sim::Fault::kUnasked);
    rig.keys.Type("1").Idle().Type("P77");
    if (send) rig.keys.Key(keys::kF2);
    EXPECT_EQ(rig.Run(RunParameterTool), send ? testing::kReturned : testing::kScriptDone);
    if (send) {
      EXPECT_EQ(rig.port.SentText(), ReadCommands() + "#01=77\r");
      continue;
    }
    const TextScreen& s = rig.k.screen;
    EXPECT_EQ(RowTrimmed(s, 24), "Read out of step with the drive: F2 sends only values retyped");
    EXPECT_EQ(s.At(1, 24).attr, 0x1F);
    EXPECT_EQ(Row(s, 22, 21, 11), "#21=ALARM 7");  // the unasked line, taken for #21's value
    EXPECT_EQ(Row(s, 2, 21, 6), "# 1=77");
  }
}

// A drive that keeps talking does not hold the tool: after a second of it the set is read
// as it comes, and row 24 says that the read was out of step.
TEST(ParameterTool, ALineThatDoesNotComeToRestIsReadAnywayAndSaidSo) {
  ScriptedPeer peer;
  AnswerAll(peer);
  for (int i = 0; i < 150; ++i) peer.SendAt(testing::Ms(10) * i, "x");
  Rig rig(&peer);
  rig.keys.Type("1");
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone);
  EXPECT_EQ(RowTrimmed(rig.k.screen, 24),
            "Read out of step with the drive: F2 sends only values retyped");
  EXPECT_EQ(peer.lines().front(), "#00");
  EXPECT_EQ(rig.k.line.step.fault, StepFault::kStillSending);
}

// A value cut to fit its slot is not the drive's, so F2 leaves its parameter out (the drive
// keeps its own value) unless the user typed the value anew; undo brings the cut value back
// and with it its place outside the send.
TEST(ParameterTool, AValueCutOnReadingIsNotSentUnlessRetyped) {
  const std::string to_row_10 = "PPPPPPPPP";  // Down nine times: #09
  const struct {
    const char* what;
    std::string keys;
    std::string nine;  // what F2 sends for #09, "" for nothing
  } cases[] = {
      {"untouched", "", ""},
      {"retyped", to_row_10 + "77", "#09=77\r"},
      {"retyped empty", to_row_10 + "7\b", "#09=\r"},
      {"retyped, then undone", to_row_10 + "77@", ""},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer;
    AnswerTwoTooLong(peer);
    Rig rig(&peer);
    rig.keys.Type("1").Idle().Type(c.keys).Key(keys::kF2);
    EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned) << c.what;
    std::string writes;
    for (int n = 0; n < 64; ++n) {
      if (n == 9) writes += c.nine;
      if (n != 9 && n != 33) writes += "#" + Two(n) + "=v" + std::to_string(n) + "\r";
    }
    EXPECT_EQ(rig.port.SentText(), ReadCommands() + writes) << c.what;
  }
}

// Row 24 names the values cut on reading, as far as the row holds them, in the page's colours;
// the editor starts on row 1 as ever, and the note stays until a prompt takes the row.
TEST(ParameterTool, RowTwentyFourNamesTheValuesCutOnReading) {
  const std::string note = "Cut to 11 characters, not sent unless retyped:";
  const struct {
    const char* what;
    std::vector<int> cut;  // empty and `all`: every answer is too long
    bool all;
    std::string row24;
  } cases[] = {
      {"none", {}, false, ""},
      {"two", {9, 33}, false, note + " #09 #33"},
      {"every one", {}, true, note + " #00 #01 #02 #03 #04 and 59 more"},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer;
    for (int n : c.cut) peer.Answer("#" + Two(n), "123456789012\r");
    if (c.all) peer.AnswerOthers("123456789012\r");
    if (!c.all) AnswerAll(peer);
    Rig rig(&peer);
    rig.keys.Type("1").Idle().Type("P77");
    EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone) << c.what;
    const TextScreen& s = rig.k.screen;
    EXPECT_EQ(RowTrimmed(s, 24), c.row24) << c.what;
    EXPECT_EQ(s.At(1, 24).attr, 0x1F) << c.what;
    EXPECT_EQ(Row(s, 2, 21, 6), "# 1=77") << c.what;  // typing went on row 2
  }
  ScriptedPeer peer;
  peer.Answer("#09", "123456789012\r");
  AnswerAll(peer);
  Rig rig(&peer);
  rig.keys.Type("1").Idle().Key(keys::kF3);
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone);
  EXPECT_EQ(RowTrimmed(rig.k.screen, 24), "Input filename (.PRM) (default is 'a:veldar.prm'):");
}

// F3 saves what the screen shows, a value cut on reading as its 11 characters, and says so in
// front of the report as the note after reading does; a value typed anew is the user's own.
TEST(ParameterTool, ASaveOfValuesCutOnReadingSaysSo) {
  const struct {
    const char* what;
    std::string keys;
    std::string nine;  // #09 as saved
    std::string note;
  } cases[] = {
      {"both cut", "", "12345678901", "Cut values saved: #09 #33. "},
      {"#09 typed anew", "PPPPPPPPP77", "77", "Cut values saved: #33. "},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer;
    AnswerTwoTooLong(peer);
    Rig rig(&peer);
    testing::TempDrive drive(rig.k);
    rig.keys.Type("1").Idle().Type(c.keys).Key(keys::kF3).Enter().Type("5").Enter();
    EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone) << c.what;
    const std::string saved = drive.Read("VELDAR.PRM");
    EXPECT_NE(saved.find("\r\n#09=" + c.nine + "\r\n"), std::string::npos) << c.what;
    EXPECT_NE(saved.find("\r\n#33=ABCDEFGHIJK\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(RowTrimmed(rig.k.screen, 24),
              c.note + "Last file saved to " + (drive.path() / "VELDAR.PRM").string())
        << c.what;
  }
}

// A read out of step is saved by F3 as it was read, and the report says so in front.
TEST(ParameterTool, ASaveOfAReadOutOfStepSaysSo) {
  Rig rig;
  rig.drive.set_fault(sim::Fault::kUnasked);
  testing::TempDrive drive(rig.k);
  rig.keys.Type("1").Idle().Key(keys::kF3).Enter().Type("5").Enter();
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kScriptDone);
  EXPECT_NE(drive.Read("VELDAR.PRM").find("\r\n#21=ALARM 7\r\n"), std::string::npos);
  EXPECT_EQ(
      RowTrimmed(rig.k.screen, 24).rfind("Read out of step, saved as read. Last file saved to ", 0),
      0U)
      << RowTrimmed(rig.k.screen, 24);
}

// A send over a line that was lost meanwhile is kept for row 6: the bytes sent to the dead
// line were dropped, so the drive does not have the whole set.
TEST(ParameterTool, ASendOverALostLineIsReported) {
  auto send = [](std::int64_t lose_at, std::int64_t* end) {
    ScriptedPeer peer;
    AnswerAll(peer);
    Rig rig(&peer);
    if (lose_at > 0) rig.port.LoseAt(lose_at);
    rig.keys.Type("1").Idle().Key(keys::kF2);
    EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned);
    if (end != nullptr) *end = rig.time.now_ns();
    return rig.k.messages.line_loss;
  };
  std::int64_t end = 0;
  EXPECT_EQ(send(0, &end), nullptr);
  EXPECT_STREQ(send(end - testing::Ms(20), nullptr), "Line lost: parameters not sent whole!");
  EXPECT_EQ(send(end + testing::Ms(1000), nullptr), nullptr);  // after the send
}

TEST(ParameterTool, LeavingRestoresTheTerminal) {
  const struct {
    const char* what;
    std::uint8_t last;  // the byte that ends the editor
    bool sends;
  } cases[] = {
      {"F1", keys::kF1, false}, {"F2", keys::kF2, true}, {";", ';', false}, {"<", '<', true}};
  for (const auto& c : cases) {
    Rig rig;  // the simulated drive
    PaintTerminal(rig.k);
    const TextScreen before = rig.k.screen;
    rig.keys.Type("1").Idle().Bytes({0, c.last});
    EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned) << c.what;
    ExpectBackAtTerminal(rig.k, before);
    const std::string sent = rig.port.SentText();
    EXPECT_EQ(sent.substr(0, ReadCommands().size()), ReadCommands()) << c.what;
    EXPECT_EQ(sent.size() > ReadCommands().size(), c.sends) << c.what;
  }
}

// Edits made in the editor reach the drive with F2.
TEST(ParameterTool, EditsReachTheDriveOnSend) {
  Rig rig;
  const std::string untouched = rig.drive.values().parameters[2];
  rig.keys.Type("1").Idle().Type("7").Type("P").Type("-3").Key(keys::kF2);
  EXPECT_EQ(rig.Run(RunParameterTool), testing::kReturned);
  EXPECT_EQ(rig.drive.values().parameters[0], "7");
  EXPECT_EQ(rig.drive.values().parameters[1], "-3");
  EXPECT_EQ(rig.drive.values().parameters[2], untouched);
}

}  // namespace
}  // namespace korax
