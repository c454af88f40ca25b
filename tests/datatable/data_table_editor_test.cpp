// The data table editor: its bytes on the line, the pages, the key table, typing, leaving.
#include "datatable/data_table_editor.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "link/drive_exchange.hpp"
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

std::string ReadingBytes() {
  std::string bytes;
  for (int n = 0; n < 48; ++n) bytes += "#DTPT=" + Two(n) + "\r*DTPT\r";
  return bytes;
}

std::string Value(const ValueText& v) { return std::string(ValueChars(v)); }

// The editor's white on blue and its lit row's white on green.
const testing::Legend kLegend = {{'b', 0x1F}, {'g', 0x2F}};

// A page of the editor as the user sees it: `rows` from row 1, the rest of rows 1 to 24 blank,
// the keys on row 25; row 1 lit, the other rows white on blue, the keys white on green.
Picture EditorPage(const std::vector<std::string>& rows, std::optional<Place> cursor = {}) {
  std::string text = "\n";
  for (int row = 1; row <= 24; ++row) {
    if (row <= static_cast<int>(rows.size())) text += rows[static_cast<std::size_t>(row - 1)];
    text += "\n";
  }
  text += " F1:Exit  F2:Send  F3:Save\n";
  std::string attributes = "\ng\n";
  for (int row = 2; row <= 24; ++row) attributes += "b\n";
  attributes += std::string(28, 'g') + "b\n";
  return {.text = text, .attributes = attributes, .legend = kLegend, .cursor = cursor};
}

// The rows 1-22 whose cells are all highlighted (0x2F); every other row must be all 0x1F.
std::vector<int> HighlightedRows(const TextScreen& s) {
  std::vector<int> rows;
  for (int row = 1; row <= 22; ++row) {
    const std::uint8_t attr = s.At(1, row).attr;
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(s.At(col, row).attr, attr) << col << "," << row;
    }
    if (attr == 0x2F) {
      rows.push_back(row);
    } else {
      EXPECT_EQ(attr, 0x1F) << row;
    }
  }
  return rows;
}

// The page shown, told by the label on row 1.
int ShownPage(const TextScreen& s) {
  const std::string label = Row(s, 1, 2, 10);
  if (label == "#DTPT[ 0]=") return 1;
  if (label == "#DTPT[22]=") return 2;
  if (label == "#DTPT[44]=") return 3;
  return 0;
}

// Runs the editor over the simulated drive (entry n holds n * 5000) with keys typed once the
// table is read; with no leaving key the editor is left waiting, as the user sees it.
struct EditorRun {
  Rig rig;
  int status = 0;
  explicit EditorRun(const std::vector<std::uint8_t>& keys) {
    rig.keys.Idle();
    for (std::uint8_t b : keys) rig.keys.Bytes({b});
    status = rig.Run([](Korax& k) { RunDataTableEditor(k); });
  }
  const TextScreen& screen() const { return rig.k.screen; }
  std::string entry(int n) const { return Value(rig.k.DataTable[static_cast<std::size_t>(n)]); }
};

constexpr std::uint8_t kUp = keys::kUp, kDown = keys::kDown, kPgUp = keys::kPgUp,
                       kPgDn = keys::kPgDn;

std::vector<std::uint8_t> Ext(std::initializer_list<std::uint8_t> scans) {
  std::vector<std::uint8_t> bytes;
  for (std::uint8_t s : scans) {
    bytes.push_back(0);
    bytes.push_back(s);
  }
  return bytes;
}

std::vector<std::uint8_t> Repeat(std::uint8_t scan, int times) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < times; ++i) {
    bytes.push_back(0);
    bytes.push_back(scan);
  }
  return bytes;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                    const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

TEST(DataTableReading, SelectAndReadEachEntryInTurn) {
  EditorRun run({});
  EXPECT_EQ(run.status, testing::kScriptDone);
  EXPECT_EQ(run.rig.port.SentText(), ReadingBytes());
  const std::string sent = run.rig.port.SentText();
  EXPECT_NE(sent.find("#DTPT=05\r*DTPT\r#DTPT=06\r"), std::string::npos);
  EXPECT_EQ(sent.substr(sent.size() - 15), "#DTPT=47\r*DTPT\r");
  for (int n : {0, 5, 47}) EXPECT_EQ(run.entry(n), std::to_string(n * 5000));
}

// The next entry is selected only after the answer's CR: a drive that stays silent holds the
// reading at the first entry.
TEST(DataTableReading, WaitsForEachAnswerWithoutLimit) {
  ScriptedPeer peer;
  peer.Answer("*DTPT", "1\r", testing::Ms(2000));  // slow, yet no time limit applies
  Rig rig(&peer);
  rig.waiter.limit_ns = 200 * testing::kNsPerSecond;
  rig.keys.Idle().Type(";");
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned);
  EXPECT_EQ(peer.received(), ReadingBytes());

  ScriptedPeer silent;
  Rig held(&silent);
  EXPECT_EQ(held.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kScriptDone);
  EXPECT_EQ(silent.received(), "#DTPT=00\r*DTPT\r");
}

// An answer longer than an entry holds is cut to 11 characters, and F2 leaves that entry out;
// an empty answer gives an empty entry, which F2 sends as "*DTPT=" alone.
TEST(DataTableReading, LongAnswersAreCutAndEmptyOnesStayEmpty) {
  Rig rig;
  rig.drive.values().table[3] = "123456789012345";
  rig.drive.values().table[4] = "";
  rig.keys.Idle().Key(keys::kF2);
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned);
  EXPECT_EQ(Value(rig.k.DataTable[3]), "12345678901");
  EXPECT_EQ(Value(rig.k.DataTable[4]), "");
  const std::string sent = rig.port.SentText();
  EXPECT_NE(sent.find("#DTPT=02\r*DTPT=10000\r#DTPT=04\r*DTPT=\r#DTPT=05\r"), std::string::npos);
  EXPECT_EQ(sent.find("*DTPT=1234"), std::string::npos);
}

// An entry cut on reading is named on row 24 and left out of F2's send (neither selected nor
// written) unless the user typed it anew.
TEST(DataTableReading, AnEntryCutOnReadingIsNotSentUnlessRetyped) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> keys;
    std::string three;  // what F2 sends for entry 3
  } cases[] = {
      {"untouched", {}, ""},
      {"retyped", Repeat(kDown, 3) + Text("-5"), "#DTPT=03\r*DTPT=-5\r"},
  };
  for (const auto& c : cases) {
    Rig rig;  // the simulated drive: entry n holds n * 5000
    rig.drive.values().table[3] = "123456789012345";
    rig.drive.values().table[47] = "-12345678901";
    rig.keys.Idle();
    for (std::uint8_t b : c.keys) rig.keys.Bytes({b});
    rig.keys.Key(keys::kF2);
    EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned) << c.what;
    std::string sends;
    for (int n = 0; n < 47; ++n) {
      sends += n == 3 ? c.three : "#DTPT=" + Two(n) + "\r*DTPT=" + std::to_string(n * 5000) + "\r";
    }
    EXPECT_EQ(rig.port.SentText(), ReadingBytes() + sends) << c.what;
  }
  // The note, while the editor waits for a key; a table read whole leaves row 24 blank.
  Rig rig;
  rig.drive.values().table[3] = "123456789012345";
  rig.drive.values().table[47] = "-12345678901";
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kScriptDone);
  EXPECT_EQ(RowTrimmed(rig.k.screen, 24),
            "Cut to 11 characters, not sent unless retyped: #DTPT=03 #DTPT=47");
  EXPECT_EQ(rig.k.screen.At(1, 24).attr, 0x1F);
  EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{12, 1}));
  EditorRun whole({});
  EXPECT_EQ(RowTrimmed(whole.screen(), 24), "");
}

// F3 saves the entries as shown, cut ones as their 11 characters, and names the cut ones in
// front of the report.
TEST(DataTableReading, ASaveOfEntriesCutOnReadingSaysSo) {
  Rig rig;
  testing::TempDrive drive(rig.k);
  rig.drive.values().table[3] = "123456789012345";
  rig.drive.values().table[47] = "-12345678901";
  rig.keys.Idle().Key(keys::kF3).Enter().Type("5").Enter();
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kScriptDone);
  const std::string saved = drive.Read("VELDAR.DTL");
  EXPECT_NE(saved.find("#DTPT=03\r\n*DTPT=12345678901\r\n"), std::string::npos);
  EXPECT_NE(saved.find("#DTPT=47\r\n*DTPT=-1234567890\r\n"), std::string::npos);
  EXPECT_EQ(Row(rig.k.screen, 24, 1, 56),
            "Cut values saved: #DTPT=03 #DTPT=47. Last file saved to ");
}

// The answer to a command typed just before F9, left on the line, is dropped: entry 0 gets
// its own value, and F2 sends every entry its own.
TEST(DataTableReading, AStaleAnswerOnTheLineIsDropped) {
  Rig rig;  // the simulated drive: entry n holds n * 5000
  const std::string typed = "#05\r";
  std::copy(typed.begin(), typed.end(), rig.k.line.CommandBuffer.begin());
  SendCommand(rig.k.line, 3);
  rig.time.AdvanceBy(testing::Ms(200));
  rig.port.Settle();
  rig.port.ClearSent();
  rig.keys.Idle().Key(keys::kF2);
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned);
  std::string sends;
  for (int n = 0; n < 48; ++n) {
    sends += "#DTPT=" + Two(n) + "\r*DTPT=" + std::to_string(n * 5000) + "\r";
  }
  EXPECT_EQ(rig.port.SentText(), ReadingBytes() + sends);
}

// A read out of step (answers that come twice) is shown as it came, row 24 says so, and F2
// sends only what was retyped.
TEST(DataTableReading, AReadOutOfStepIsShownButNotSentBackUnlessRetyped) {
  for (const bool send : {false, true}) {
    Rig rig;
    rig.drive.set_fault(sim::Fault::kTwice);
    rig.keys.Idle().Type("P9");
    if (send) rig.keys.Key(keys::kF2);
    EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }),
              send ? testing::kReturned : testing::kScriptDone);
    if (send) {
      EXPECT_EQ(rig.port.SentText(), ReadingBytes() + "#DTPT=01\r*DTPT=9\r");
      continue;
    }
    EXPECT_EQ(RowTrimmed(rig.k.screen, 24),
              "Read out of step with the drive: F2 sends only values retyped");
    EXPECT_EQ(Row(rig.k.screen, 3, 2, 15), "#DTPT[ 2]=5000 ");  // entry 1's first answer
  }
}

// A send over a line that was lost meanwhile is kept for row 6: the bytes sent to the dead
// line were dropped, so the drive does not have the whole table.
TEST(DataTableSending, ASendOverALostLineIsReported) {
  auto send = [](std::int64_t lose_at, std::int64_t* end) {
    Rig rig;
    if (lose_at > 0) rig.port.LoseAt(lose_at);
    rig.keys.Idle().Key(keys::kF2);
    EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned);
    if (end != nullptr) *end = rig.time.now_ns();
    return rig.k.messages.line_loss;
  };
  std::int64_t end = 0;
  EXPECT_EQ(send(0, &end), nullptr);
  EXPECT_STREQ(send(end - testing::Ms(20), nullptr), "Line lost: data table not sent whole!");
  EXPECT_EQ(send(end + testing::Ms(1000), nullptr), nullptr);  // after the send
}

TEST(DataTablePages, FirstPageAfterReading) {
  Rig rig;
  rig.drive.values().table[4] = "";
  rig.drive.values().table[6] = "-1+2";
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kScriptDone);
  // Entries 0 to 21 in white on blue, the first row lit in white on green, the keys on row 25.
  const Picture page =
      EditorPage({" #DTPT[ 0]=0",      " #DTPT[ 1]=5000",  " #DTPT[ 2]=10000", " #DTPT[ 3]=15000",
                  " #DTPT[ 4]=",       " #DTPT[ 5]=25000", " #DTPT[ 6]=-1+2",  " #DTPT[ 7]=35000",
                  " #DTPT[ 8]=40000",  " #DTPT[ 9]=45000", " #DTPT[10]=50000", " #DTPT[11]=55000",
                  " #DTPT[12]=60000",  " #DTPT[13]=65000", " #DTPT[14]=70000", " #DTPT[15]=75000",
                  " #DTPT[16]=80000",  " #DTPT[17]=85000", " #DTPT[18]=90000", " #DTPT[19]=95000",
                  " #DTPT[20]=100000", " #DTPT[21]=105000"},
                 Place{12, 1});
  EXPECT_TRUE(ScreenShows(rig.k.screen, page));
}

TEST(DataTablePages, LaterPagesAndBlankRowsOfTheLast) {
  EditorRun second(Ext({kPgDn}));
  EXPECT_EQ(RowTrimmed(second.screen(), 1), " #DTPT[22]=110000");
  EXPECT_EQ(RowTrimmed(second.screen(), 22), " #DTPT[43]=215000");

  EditorRun third(Ext({kPgDn, kPgDn}));
  // The last page: entries 44 to 47, the rows below them blank.
  const Picture last_page = EditorPage(
      {" #DTPT[44]=220000", " #DTPT[45]=225000", " #DTPT[46]=230000", " #DTPT[47]=235000"});
  EXPECT_TRUE(ScreenShows(third.screen(), last_page));
}

// Movement keys, by their extended codes and by the plain characters with the same codes:
// where the cursor and the single highlighted row end up.
TEST(DataTableKeys, MovesBetweenRowsAndPages) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> keys;
    int page;
    int row;
  };
  const Case cases[] = {
      {"nothing", {}, 1, 1},
      {"Down", Ext({kDown}), 1, 2},
      {"Down Down Up", Ext({kDown, kDown, kUp}), 1, 2},
      {"Up on row 1 of page 1", Ext({kUp}), 1, 1},
      {"Down to the last row", Repeat(kDown, 21), 1, 22},
      {"Down from the last row", Repeat(kDown, 22), 2, 1},
      {"Up on row 1 of page 2", Ext({kPgDn, kUp}), 1, 1},
      {"Up inside page 2", Ext({kPgDn, kDown, kDown, kUp}), 2, 2},
      {"PgDn", Ext({kPgDn}), 2, 1},
      {"PgDn on page 3", Ext({kPgDn, kPgDn, kDown, kPgDn}), 3, 1},
      {"Down to entry 47", Ext({kPgDn, kPgDn}) + Repeat(kDown, 3), 3, 4},
      {"Down below entry 47", Ext({kPgDn, kPgDn}) + Repeat(kDown, 9), 3, 4},
      {"Down from page 2 to 3", Ext({kPgDn}) + Repeat(kDown, 22), 3, 1},
      {"PgUp on page 1 from row 5", Repeat(kDown, 4) + Ext({kPgUp}), 1, 1},
      {"PgUp from page 3", Ext({kPgDn, kPgDn, kDown, kPgUp}), 2, 1},
      {"P and H", Text("PPPH"), 1, 3},
      {"Q and I", Text("QQI"), 2, 1},
      {"0 alone is ignored", {0, 0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRun run(c.keys);
    EXPECT_EQ(run.status, testing::kScriptDone);
    EXPECT_EQ(ShownPage(run.screen()), c.page);
    EXPECT_EQ(HighlightedRows(run.screen()), std::vector<int>{c.row});
    EXPECT_EQ(run.screen().HardwareCursor(), (Place{12, c.row}));
  }
}

// Typing at the value column: the first character replaces the value, the next ones append,
// Backspace takes the last one back and never goes left of column 12.
TEST(DataTableKeys, TypingAndBackspace) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> keys;
    int entry;
    std::string value;  // in the table and on the screen from column 12
    int cursor_column;
  };
  const Case cases[] = {
      {"first character replaces", Text("7"), 0, "7", 13},
      {"row 3 holds 10000, 7 replaces it", Ext({kDown, kDown}) + Text("7"), 2, "7", 13},
      {"then Backspace empties it", Ext({kDown, kDown}) + Text("7\b"), 2, "", 12},
      {"Backspace at column 12", Ext({kDown}) + Text("\b\b"), 1, "5000", 12},
      {"signs anywhere", Text("-+12-+"), 0, "-+12-+", 18},
      {"other characters ignored", Text("1a.* x2/3"), 0, "123", 15},
      {"Backspace in the middle", Text("123\b4"), 0, "124", 15},
      {"eleven at most", Text("123456789012345"), 0, "12345678901", 23},
      {"a refused key is refused for good", Text("123456789012\b9"), 0, "12345678909", 23},
      {"on page 3", Ext({kPgDn, kPgDn, kDown, kDown, kDown}) + Text("42"), 47, "42", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRun run(c.keys);
    EXPECT_EQ(run.entry(c.entry), c.value);
    const int row = c.entry % 22 + 1;
    EXPECT_EQ(RowTrimmed(run.screen(), row).substr(11), c.value);
    EXPECT_EQ(run.screen().HardwareCursor(), (Place{c.cursor_column, row}));
  }
}

TEST(DataTableKeys, TwelfthCharacterSoundsTheBell) {
  EditorRun eleven(Text("12345678901"));
  EXPECT_EQ(eleven.screen().bell_count(), 0u);
  EditorRun twelve(Text("123456789012"));
  EXPECT_EQ(twelve.screen().bell_count(), 1u);
  EXPECT_EQ(twelve.screen().At(23, 1).ch, ' ');
}

// Typed text and the cleared rest of the row are white on green; once the cursor leaves the
// row, the whole row is white on blue again.
TEST(DataTableKeys, TypedTextColours) {
  EditorRun typing(Ext({kDown}) + Text("9"));
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(typing.screen().At(col, 2).attr, 0x2F) << col;
  EXPECT_EQ(RowTrimmed(typing.screen(), 2), " #DTPT[ 1]=9");

  EditorRun left(Ext({kDown}) + Text("9") + Ext({kDown}));
  EXPECT_EQ(HighlightedRows(left.screen()), std::vector<int>{3});
  EXPECT_EQ(RowTrimmed(left.screen(), 2), " #DTPT[ 1]=9");
}

// A terminal-like screen to come back to.
void DrawTerminal(TextScreen& s) {
  s.SetAttribute(0x71);
  s.ClearWindow();
  s.MoveCursor(30, 8);
  s.SetForeground(4);
  s.WriteText("Command : ");
  s.SetForeground(1);
  s.MoveCursor(40, 8);
  s.WriteText("#DTPT");
  s.MoveCursor(1, 25);
  s.SetAttribute(0x47);
  s.WriteText(std::string(80, '='));
}

// F1, F2 and the plain ';' and '<' leave; F2 and '<' send the table first. The terminal
// screen comes back as it was.
TEST(DataTableLeaving, ExitAndSendRestoreTheScreen) {
  struct Case {
    std::vector<std::uint8_t> keys;
    bool sends;
  };
  const Case cases[] = {
      {Ext({keys::kF1}), false},
      {Text(";"), false},
      {Ext({keys::kF2}), true},
      {Text("<"), true},
      {Ext({kPgDn, kDown}) + Text("5") + Ext({keys::kF2}), true},
  };
  for (const Case& c : cases) {
    Rig rig;
    DrawTerminal(rig.k.screen);
    rig.k.screen.SetAttribute(0x4E);
    const TextScreen before = rig.k.screen;
    rig.keys.Idle();
    for (std::uint8_t b : c.keys) rig.keys.Bytes({b});
    EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned);
    EXPECT_TRUE(SameScreen(rig.k.screen, before));
    EXPECT_EQ(rig.k.screen.Attribute(), 0x71);
    EXPECT_EQ(rig.k.screen.HardwareCursor(), (Place{40, 8}));
    EXPECT_EQ(rig.k.line.CommandBuffer[0], kCr);

    std::string sending;
    for (int n = 0; n < 48; ++n) {
      const std::string value = (c.keys.size() > 4 && n == 23) ? "5" : std::to_string(n * 5000);
      sending += "#DTPT=" + Two(n) + "\r*DTPT=" + value + "\r";
    }
    EXPECT_EQ(rig.port.SentText(), ReadingBytes() + (c.sends ? sending : ""));
  }
}

// F2 reads nothing back: the 96 commands go out back to back even to a drive that never
// answers them.
TEST(DataTableLeaving, SendingDoesNotWaitForAnswers) {
  ScriptedPeer peer;
  peer.Answer("*DTPT", "8\r");
  Rig rig(&peer);
  rig.keys.Idle().Key(keys::kF2);
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned);
  std::string sending;
  for (int n = 0; n < 48; ++n) sending += "#DTPT=" + Two(n) + "\r*DTPT=8\r";
  rig.time.AdvanceBy(testing::Ms(100));  // the last bytes leave the line
  rig.port.Settle();
  EXPECT_EQ(peer.received(), ReadingBytes() + sending);
}

// Keys typed while the table is read stay queued and act once page 1 is shown; a key behind
// F2 is left for the terminal loop.
TEST(DataTableLeaving, KeysTypedAheadActAfterReading) {
  Rig rig;
  rig.keys.Type("7").Key(keys::kDown).Type("-").Key(keys::kF2).Type("x");
  EXPECT_EQ(rig.Run([](Korax& k) { RunDataTableEditor(k); }), testing::kReturned);
  EXPECT_EQ(Value(rig.k.DataTable[0]), "7");
  EXPECT_EQ(Value(rig.k.DataTable[1]), "-");
  const std::string sent = rig.port.SentText();
  ASSERT_GT(sent.size(), ReadingBytes().size());
  EXPECT_EQ(sent.substr(0, ReadingBytes().size()), ReadingBytes());
  EXPECT_EQ(sent.substr(ReadingBytes().size(), 34), "#DTPT=00\r*DTPT=7\r#DTPT=01\r*DTPT=-\r");
  ASSERT_TRUE(rig.keys.KeyWaiting());
  EXPECT_EQ(rig.keys.TakeKey(), 'x');
}

}  // namespace
}  // namespace korax
