// Record files are read and written in blocks: what stands where one block of the reader ends
// and the next begins (a line feed, a run of CRs, a capital S, a Ctrl-Z) is found, copied and
// backed up exactly as anywhere else in the file.
#include <gtest/gtest.h>

#include "dialogs/save_dialog.hpp"
#include "records/dos_text_file.hpp"
#include "records/serial_record.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::Rig;
using testing::TempDrive;

using testing::SmallTable;

SerialKey Key7() {
  SerialKey key;
  key.text[1] = '7';
  return key;
}

// CR LF lines of a record S1 that fill the file up to `bytes`.
std::string Filler(std::size_t bytes) {
  std::string text = Dos("S1\n");
  while (text.size() + 8 + 3 <= bytes) text += Dos("#00=11\n");
  text += std::string(bytes - text.size() - 2, '2') + "\r\n";  // the last line takes the rest
  return text;
}

struct SeamCase {
  const char* what;
  std::string seam;      // the text around the end of the reader's first block
  std::size_t split;     // where in `seam` the second block begins
  bool found;            // whether S7 is found
  std::string replaced;  // the seam as the replace of S7 leaves it
};

TEST(BlockSeams, LinesAcrossTheEndOfABlockAreFoundCopiedAndBackedUp) {
  const std::string body = Dos("#00=new\n");
  const SeamCase cases[] = {
      {"the header starts a block", Dos("\nS7\n#00=1\n"), 2, true, Dos("\nS7\n") + body},
      {"a block ends between CR and LF", Dos("\nS7\n#00=1\n"), 1, true, Dos("\nS7\n") + body},
      {"a block starts inside the header", Dos("\nS7\n#00=1\n"), 3, true, Dos("\nS7\n") + body},
      {"CRs around the seam between LF and S", "\n\r\r\rS7\n#00=1\n", 2, true,
       Dos("\nS7\n") + body},
      {"an S inside a line is no header", Dos("#05=xS7\n#00=1\n"), 5, false,
       Dos("#05=xS7\n#00=1\nS7\n") + body},
      {"behind an S inside a line, an S first in the next block neither", Dos("#05=xSS7\n"), 6,
       false, Dos("#05=xSS7\nS7\n") + body},
      {"an S behind CRs inside a line neither", "#05=x\r\rS7\n", 6, false,
       Dos("#05=xS7\nS7\n") + body},
      {"a lone LF first in a block", "\r\nS8\n#00=8\nS7\n#00=1\n", 1, true,
       Dos("\nS8\n#00=8\nS7\n") + body},
      {"the record behind the seam stays", Dos("\nS7\n#00=1\nS8\n#00=8\n"), 6, true,
       Dos("\nS7\n") + body + Dos("S8\n#00=8\n")},
      {"a Ctrl-Z first in a block ends the data", Dos("\n") + "\x1a" + Dos("S7\n"), 2, false,
       Dos("\nS7\n") + body + "\x1a" + Dos("S7\n")},
      {"a Ctrl-Z last in a block", Dos("\n") + "\x1a" + Dos("S7\n"), 3, false,
       Dos("\nS7\n") + body + "\x1a" + Dos("S7\n")},
  };
  for (const SeamCase& c : cases) {
    Rig rig;
    TempDrive drive(rig.k);
    ASSERT_LT(c.split, c.seam.size()) << c.what;
    const std::string head = Filler(kStreamBufferBytes - c.split);
    const std::string file = head + c.seam;
    drive.Write("SEAM.PRM", file);

    DosTextReader in(rig.k.disk, (drive.path() / "SEAM.PRM").string());
    EXPECT_EQ(FindSerialRecord(in, Key7()).matched, c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(in.Get(), '#') << c.what;
    }
    in.Close();

    const SmallTable body{"new"};
    ASSERT_NE(ReplaceRecord(rig.k, "A:SEAM.PRM", Key7(), body.table), ReplaceOutcome::kFailed)
        << c.what;
    EXPECT_EQ(drive.Read("SEAM.PRM"), head + c.replaced) << c.what;
    EXPECT_EQ(drive.Read("SEAM.bak"), file) << c.what;
  }
}

// Text read in blocks, every CR dropped and Ctrl-Z the end, over several blocks: each byte of
// every line comes through once, in order, whatever the line ends.
TEST(BlockSeams, TheTextOfAFileOfManyBlocksIsReadWhole) {
  std::string stored, text;
  for (int i = 0; stored.size() < 3 * kStreamBufferBytes; ++i) {
    const std::string line = "#" + std::to_string(i % 64) + "=" + std::to_string(i);
    stored += line + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r\r\n");
    text += line + "\n";
  }
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("BIG.TXT", stored + "\x1a" + "behind");
  DosTextReader in(rig.k.disk, (drive.path() / "BIG.TXT").string());
  std::string read;
  for (int c = in.Get(); c != kEndOfFile; c = in.Get()) read += static_cast<char>(c);
  EXPECT_EQ(read, text);
  EXPECT_TRUE(in.at_ctrl_z());
}

// A reader closed and opened again starts from the new file's first block: nothing of the
// block it held before is read or searched again (the range print opens its file twice).
TEST(BlockSeams, AReaderOpenedAgainReadsTheNewFileOnly) {
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("OLD.PRM", Filler(kStreamBufferBytes) + Dos("S7\n#00=old\n"));
  drive.Write("NEW.PRM", Dos("S7\n#00=new\n"));
  DosTextReader in(rig.k.disk, (drive.path() / "OLD.PRM").string());
  ASSERT_TRUE(FindSerialRecord(in, Key7()));
  in.Close();
  ASSERT_TRUE(in.Open(rig.k.disk, (drive.path() / "NEW.PRM").string()));
  EXPECT_EQ(in.Get(), 'S');
  in.Close();
  ASSERT_TRUE(in.Open(rig.k.disk, (drive.path() / "NEW.PRM").string()));
  ASSERT_TRUE(FindSerialRecord(in, Key7()));
  std::string body;
  for (int c = in.Get(); c != kEndOfFile; c = in.Get()) body += static_cast<char>(c);
  EXPECT_EQ(body, "#00=new\n");
}

}  // namespace
}  // namespace korax
