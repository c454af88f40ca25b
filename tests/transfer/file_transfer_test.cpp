// File transfer: the bytes on the line, the log of the drive's interruptions, record mode,
// the messages on rows 12 and 13.
#include "transfer/file_transfer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::Ms;
using testing::Rig;
using testing::Row;
using testing::RowTrimmed;
using testing::ScriptedPeer;
using testing::TempDrive;

// A scripted drive, drive A: and the current directory both in a fresh temporary directory
// (the log goes to the current directory), and a terminal screen to transfer on.
struct TransferRig {
  ScriptedPeer peer;
  Rig rig{&peer};
  TempDrive drive{rig.k};
  std::filesystem::path old_cwd = std::filesystem::current_path();

  TransferRig() {
    std::filesystem::current_path(drive.path());
    TextScreen& s = rig.k.screen;
    s.SetAttribute(0x71);
    s.ClearWindow();
    s.MoveCursor(30, 13);
    s.WriteText("old message");
    s.SetForeground(1);
  }
  ~TransferRig() { std::filesystem::current_path(old_cwd); }

  // Types the name (and a serial number when given) and runs the transfer.
  int Run(const std::string& name, const char* serial = nullptr) {
    rig.keys.Type(name).Enter();
    if (serial != nullptr) rig.keys.Type(serial).Enter();
    const int status = rig.Run([](Korax& k) { CopyFileToDrive(k); });
    rig.time.AdvanceBy(Ms(200));  // the last bytes leave the line
    rig.port.Settle();
    return status;
  }
  std::string Log() const { return drive.Read("TELK.ERR"); }
  const TextScreen& screen() const { return rig.k.screen; }
};

// Eleven bytes a line: at 1200 bps a line takes 91.7 ms on the wire.
std::string TenCharLines(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += std::string(10, static_cast<char>('a' + i)) + "\r\n";
  return text;
}

TEST(WholeFileTransfer, LinesGoOutEndedByCr) {
  const std::pair<std::string, std::string> cases[] = {
      {"A\r\nB\r\nC\r\n", "A\rB\rC\r"},
      {"A\nB\nC\n", "A\rB\rC\r"},  // line feeds alone
      {"A\r\nB\r\n\x1a"
       "C\r\n",
       "A\rB\r"},  // a Ctrl-Z ends the file
      // A last line without its end goes out ended all the same: never half a command in the
      // drive, to be glued to what comes next.
      {"A\r\nB", "A\rB\r"},
      {"x\r\r\ny", "x\ry\r"},  // stray CRs are dropped
      {"", ""},
  };
  for (const auto& [file, line] : cases) {
    TransferRig t;
    t.drive.Write("DATA.TXT", file);
    EXPECT_EQ(t.Run("A:data.txt"), testing::kReturned);
    EXPECT_EQ(t.peer.received(), line);
    EXPECT_EQ(t.rig.port.SentText(), line);
    EXPECT_TRUE(t.drive.Exists("TELK.ERR"));
    EXPECT_EQ(t.Log(), "");  // a silent drive: an empty log
  }
}

// After a transfer the prompt and the typed name are gone, row 13 is clear (the start cleared
// the last transfer's message), and the terminal loop gets its cursor and a CR.
TEST(WholeFileTransfer, FinishClearsThePromptRow) {
  TransferRig t;
  t.drive.Write("DATA.TXT", "A\r\n");
  t.rig.k.line.CommandBuffer[0] = 'x';
  EXPECT_EQ(t.Run("A:data.txt"), testing::kReturned);
  EXPECT_EQ(Row(t.screen(), 12), std::string(80, ' '));
  for (int col = 30; col <= 80; ++col) EXPECT_EQ(t.screen().At(col, 12).attr, 0x71) << col;
  EXPECT_EQ(RowTrimmed(t.screen(), 13), "");
  EXPECT_EQ(t.screen().HardwareCursor(), (Place{40, 8}));
  EXPECT_EQ(t.rig.k.line.CommandBuffer[0], kCr);
}

// The drive's line during a transfer is logged with the lines sent completely before it: 0
// during the first line, 2 during the third.
TEST(WholeFileTransfer, AnswerIsLoggedWithItsLineNumber) {
  const std::pair<double, int> cases[] = {{20, 0}, {200, 2}, {480, 5}};
  for (const auto& [at_ms, line] : cases) {
    TransferRig t;
    t.drive.Write("DATA.TXT", TenCharLines(8));
    t.peer.SendAt(Ms(at_ms), "?E01\r");
    EXPECT_EQ(t.Run("A:data.txt"), testing::kReturned);
    const std::string report = "E-S at line " + std::to_string(line);
    EXPECT_EQ(t.Log(), Dos(report + "\n")) << at_ms;
    EXPECT_EQ(RowTrimmed(t.screen(), 13), std::string(29, ' ') + report);
    // The transfer went on: every character went out, none twice.
    std::string expected;
    for (char c : TenCharLines(8)) {
      if (c != '\n') expected += c;
    }
    EXPECT_EQ(t.rig.port.SentText(), expected);
    EXPECT_EQ(t.rig.port.rx_waiting(), 0u);  // the answer was taken off the line
  }
}

TEST(WholeFileTransfer, TwoAnswersGiveTwoLogLinesInOrder) {
  TransferRig t;
  t.drive.Write("DATA.TXT", TenCharLines(8));
  t.peer.SendAt(Ms(20), "?E01\r");
  t.peer.SendAt(Ms(350), "?E02\r");
  EXPECT_EQ(t.Run("A:data.txt"), testing::kReturned);
  EXPECT_EQ(t.Log(), Dos("E-S at line 0\nE-S at line 3\n"));
}

// An answer whose CR never comes is cut off one second after its first byte; the transfer
// then goes on, and a later answer is a report of its own.
TEST(WholeFileTransfer, AnswerWithoutCrIsCutAfterOneSecond) {
  TransferRig t;
  t.drive.Write("DATA.TXT", TenCharLines(8));
  t.peer.SendAt(Ms(20), "no end");
  t.peer.SendAt(Ms(1300), "?E01\r");
  EXPECT_EQ(t.Run("A:data.txt"), testing::kReturned);
  // While the cut answer was waited for no line was sent: the second report comes at line 3
  // (280 ms of sending before 1300 ms), not at line 14.
  EXPECT_EQ(t.Log(), Dos("E-S at line 0\nE-S at line 3\n"));
  // 88 bytes take 733 ms; the one-second wait comes on top.
  EXPECT_GT(t.rig.time.now_ns(), Ms(733 + 1000));
}

// The log holds the last transfer only; a file that does not open leaves the old log as it
// was and sends nothing.
TEST(WholeFileTransfer, LogIsCreatedAnewEachTransfer) {
  TransferRig t;
  t.drive.Write("TELK.ERR", "E-S at line 9\r\n");
  t.drive.Write("DATA.TXT", "A\r\n");
  EXPECT_EQ(t.Run("A:data.txt"), testing::kReturned);
  EXPECT_EQ(t.Log(), "");
}

TEST(FileTransferFailures, FileThatDoesNotOpen) {
  for (const std::string name : {"", "A:missing.txt", "A:missing.prm", "A:"}) {
    TransferRig t;
    t.drive.Write("TELK.ERR", "E-S at line 9\r\n");
    EXPECT_EQ(t.Run(name), testing::kReturned) << name;
    EXPECT_EQ(Row(t.screen(), 13, 30, 22), "Cannot open the file! ") << name;
    for (int col = 30; col < 51; ++col) EXPECT_EQ(t.screen().At(col, 13).attr, 0x74) << col;
    // The prompt and the typed name stay; nothing went out; the old log is untouched.
    EXPECT_EQ(RowTrimmed(t.screen(), 12), std::string(29, ' ') + "Input filename:" + name);
    EXPECT_EQ(t.rig.port.SentText(), "");
    EXPECT_EQ(t.Log(), "E-S at line 9\r\n");
    EXPECT_EQ(t.screen().HardwareCursor(), (Place{40, 8}));
    EXPECT_EQ(t.rig.k.line.CommandBuffer[0], kCr);
  }
}

// A log that cannot be kept does not stop the transfer; row 13 says so at the end, and no
// TELK.ERR is left that could pass for this transfer's (a directory of that name is not ours to
// take away).
TEST(FileTransferFailures, LogThatCannotBeKeptIsReportedAndTakenAway) {
  struct Case {
    const char* what;
    bool directory;  // TELK.ERR is a directory: the log cannot be put in place
    bool sync_fails;
    std::set<std::string> names_after;
  };
  const Case cases[] = {
      {"a directory in the way", true, false, {"DATA.TXT", "TELK.ERR"}},
      {"the disk does not take it", false, true, {"DATA.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransferRig t;
    if (c.directory) {
      std::filesystem::create_directory(t.drive.path() / "TELK.ERR");
    } else {
      t.drive.Write("TELK.ERR", "E-S at line 9\r\n");  // the last transfer's
    }
    t.rig.files.fail = c.sync_fails;
    t.drive.Write("DATA.TXT", TenCharLines(3));
    t.peer.SendAt(Ms(20), "?E01\r");
    EXPECT_EQ(t.Run("A:data.txt"), testing::kReturned);
    EXPECT_EQ(t.rig.port.SentText().size(), 33u);
    EXPECT_EQ(RowTrimmed(t.screen(), 13), std::string(29, ' ') + "TELK.ERR not written!");
    EXPECT_EQ(t.screen().At(30, 13).attr, 0x74);
    EXPECT_EQ(Row(t.screen(), 12), std::string(80, ' '));
    EXPECT_EQ(t.drive.Names(), c.names_after);
  }
}

TEST(FileTransferPrompts, ColoursOfPromptsAndTypedText) {
  TransferRig t;
  t.drive.Write("SET.PRM", Dos("S1\n#00=1\n"));
  t.rig.keys.Type("A:set.prm").Enter().Type("1");
  EXPECT_EQ(t.rig.Run([](Korax& k) { CopyFileToDrive(k); }),
            testing::kScriptDone);  // typing the serial number
  EXPECT_EQ(RowTrimmed(t.screen(), 12), std::string(29, ' ') + "Input serial number:1");
  for (int col = 30; col < 50; ++col) EXPECT_EQ(t.screen().At(col, 12).attr, 0x74) << col;
  EXPECT_EQ(t.screen().At(50, 12).attr, 0x71);
  EXPECT_EQ(RowTrimmed(t.screen(), 13), "");  // the start cleared the old message

  TransferRig name;
  name.rig.keys.Type("A:x");
  EXPECT_EQ(name.rig.Run([](Korax& k) { CopyFileToDrive(k); }), testing::kScriptDone);
  EXPECT_EQ(RowTrimmed(name.screen(), 12), std::string(29, ' ') + "Input filename:A:x");
  for (int col = 30; col < 45; ++col) EXPECT_EQ(name.screen().At(col, 12).attr, 0x74) << col;
  for (int col = 45; col < 48; ++col) EXPECT_EQ(name.screen().At(col, 12).attr, 0x71) << col;
}

// Record mode: only the body of the chosen record goes out, up to the next capital S wherever
// it stands; nothing is logged.
TEST(RecordTransfer, SendsTheBodyOfTheChosenRecord) {
  struct Case {
    const char* what;
    std::string file;
    const char* serial;
    std::string line;
  };
  const Case cases[] = {
      {"first record", "S1\n#00=1\n#01=2\nS2\n#00=3\n", "1", "#00=1\r#01=2\r"},
      {"last record", "S1\n#00=1\nS2\n#00=3\n#01=4\n", "2", "#00=3\r#01=4\r"},
      {"serial number in another case", "Sab\n#00=1\nSAB12\n#00=7\n", "ab12", "#00=7\r"},
      {"a capital S inside a line does not end it", "S1\n#00=aSb\n#01=S2\n", "1",
       "#00=aSb\r#01=S2\r"},
      {"lower-case s does not", "S1\n#00=asb\n", "1", "#00=asb\r"},
      {"the first of two records", "S7\n#00=first\nS7\n#00=second\n", "7", "#00=first\r"},
      {"last line without its end, ended all the same", "S1\n#00=1", "1", "#00=1\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransferRig t;
    t.drive.Write("SET.PRMX", Dos(c.file));
    EXPECT_EQ(t.Run("A:set.PrMx", c.serial), testing::kReturned);
    EXPECT_EQ(t.peer.received(), c.line);
    EXPECT_FALSE(t.drive.Exists("TELK.ERR"));
    EXPECT_EQ(Row(t.screen(), 12), std::string(80, ' '));
  }
}

// A line lost during a whole-file send ends the transfer there, so the drive never gets the
// rest of the file behind a gap: row 13 and the log give the lines sent completely before the
// loss, and the transfer finishes as any other (the prompt row cleared).
TEST(FileTransferFailures, ALineLostDuringAWholeFileSendEndsItWithItsLineNumber) {
  struct Case {
    const char* what;
    bool log_kept;
    const char* message;
  };
  const Case cases[] = {
      {"log kept", true, "Line lost at line 1: file not sent whole!"},
      {"log not kept", false, "Line lost at line 1; TELK.ERR not written!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransferRig t;
    t.drive.Write("SET.TXT", TenCharLines(5));
    t.rig.files.fail = !c.log_kept;
    t.peer.SendAt(Ms(20), "?E01\r");
    t.rig.port.LoseAt(Ms(150));  // during the second line at 1200 bps
    t.Run("A:set.txt");
    EXPECT_EQ(RowTrimmed(t.screen(), 13), std::string(29, ' ') + c.message);
    EXPECT_EQ(Row(t.screen(), 12), std::string(80, ' '));
    EXPECT_EQ(t.screen().HardwareCursor(), (Place{40, 8}));
    // Nothing went out after the byte during which the loss came.
    EXPECT_EQ(t.rig.port.SentText(), "aaaaaaaaaa\rbbbbbbb");
    if (c.log_kept) {
      EXPECT_EQ(t.Log(), Dos("E-S at line 0\nLine lost at line 1\n"));
    } else {
      EXPECT_FALSE(t.drive.Exists("TELK.ERR"));
    }
  }
  TransferRig t;
  t.drive.Write("SET.TXT", TenCharLines(5));
  t.rig.port.LoseAt(Ms(5000));  // after the send
  t.Run("A:set.txt");
  EXPECT_EQ(RowTrimmed(t.screen(), 13), "");
  EXPECT_EQ(t.Log(), "");
}

// Record mode counts no lines: it says the file did not get through and leaves the prompt.
TEST(FileTransferFailures, ALineLostDuringARecordSendIsReported) {
  TransferRig t;
  t.drive.Write("SET.PRM", Dos("S1\n" + TenCharLines(5)));
  t.rig.port.LoseAt(Ms(150));  // during the second line at 1200 bps
  t.Run("A:set.prm", "1");
  EXPECT_EQ(RowTrimmed(t.screen(), 13), std::string(29, ' ') + "Line lost: file not sent whole!");
  EXPECT_NE(RowTrimmed(t.screen(), 12), "");
}

// Record mode does not look at the drive: its lines are left for the terminal loop.
TEST(RecordTransfer, AnswersAreLeftOnTheLine) {
  TransferRig t;
  t.drive.Write("SET.PRM", Dos("S1\n#00=1\n#01=2\n#02=3\n"));
  t.peer.SendAt(Ms(10), "?E01\r");
  EXPECT_EQ(t.Run("A:set.prm", "1"), testing::kReturned);
  EXPECT_EQ(t.peer.received(), "#00=1\r#01=2\r#02=3\r");
  EXPECT_EQ(t.rig.port.rx_waiting(), 5u);
  EXPECT_EQ(RowTrimmed(t.screen(), 13), "");  // no report
}

TEST(RecordTransfer, SerialNumberNotInTheFile) {
  TransferRig t;
  t.drive.Write("SET.PRM", Dos("S1\n#00=1\n"));
  EXPECT_EQ(t.Run("A:set.prm", "12"), testing::kReturned);
  EXPECT_EQ(t.peer.received(), "");
  EXPECT_EQ(Row(t.screen(), 13, 30, 25), "Cannot find this number! ");
  EXPECT_EQ(t.screen().At(30, 13).attr, 0x74);
  EXPECT_EQ(RowTrimmed(t.screen(), 12), std::string(29, ' ') + "Input serial number:12");
  EXPECT_EQ(t.screen().HardwareCursor(), (Place{40, 8}));
}

// Only the PRM extension behind the first '.' selects record mode, in any case and whatever
// follows it; a data-table file goes out whole, its S header lines included.
TEST(RecordTransfer, OtherExtensionsAreSentWhole) {
  const std::pair<std::string, std::string> cases[] = {
      {"A:set.dtl", "S1\r#DTPT=00\r"},
      {"A:a.b.prm", "S1\r#DTPT=00\r"},  // only the first '.' counts
  };
  for (const auto& [name, line] : cases) {
    TransferRig t;
    t.drive.Write(name.substr(2), Dos("S1\n#DTPT=00\n"));
    EXPECT_EQ(t.Run(name), testing::kReturned) << name;
    EXPECT_EQ(t.peer.received(), line) << name;
    EXPECT_TRUE(t.drive.Exists("TELK.ERR")) << name;
  }
}

}  // namespace
}  // namespace korax
