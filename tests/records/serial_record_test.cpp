// The serial-number lookup over real files: the length test, the cut, case folding, and the
// line-end forms a record file may come in.
#include "records/serial_record.hpp"

#include <gtest/gtest.h>

#include "records/test_files.hpp"
#include "support/fake_platform.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::Rig;
using testing::TempDrive;

// Runs the serial search over real files, then reads one more character, so that both the verdict
// and the place where the reader is left are checked. FindSerialRecord goes through a table and a
// block of junk, while MatchSerialHere, which judges a single candidate, is called directly. The
// keys come from KeyFor. A drive has to be attached to the rig and its file written before the
// reader opens it.
SerialKey KeyFor(const std::string& typed) {
  SerialKey key;
  // Copying starts at index 1 because a fresh key already holds its leading S at index 0. The
  // typed text must fit behind it, as std::copy checks no bounds.
  std::copy(typed.begin(), typed.end(), key.text.begin() + 1);
  return key;
}

struct LookupCase {
  const char* what;
  std::string file;
  std::string typed;
  bool found;
  int next;  // the character behind the header when found
};

TEST(FindSerialRecord, TableOfCases) {
  const std::string s17(17, '7');
  const std::string s18(18, '8');
  const LookupCase cases[] = {
      {"case is folded", Dos("SAB12\n#00=1\n"), "ab12", true, '#'},
      {"longer header", Dos("S123\n#00=1\n"), "12", false, 0},
      {"shorter header", Dos("S1\n#00=1\n"), "12", false, 0},
      {"only A-Z fold", Dos("S\xe4\n#00=1\n"), "\xc4", false, 0},
      {"empty key finds S alone", Dos("#00=1\nS\n#00=2\n"), "", true, '#'},
      {"a last S on a line is no header", Dos("#00=5S\n#01=6\n"), "", false, 0},
      {"nor is a capital S inside a line", Dos("#05=xS12\n#00=9\n"), "12", false, 0},
      {"a header line starts with its S", Dos("#05=S12\nS12\n#00=9\n"), "12", true, '#'},
      {"lower-case s is nothing", Dos("s12\n#00=1\n"), "12", false, 0},
      {"17 characters are found", Dos("S" + s17 + "\n#00=1\n"), s17, true, '#'},
      {"18 characters never are", Dos("S" + s18 + "\n#00=1\n"), s18, false, 0},
      {"18+ behind S compared on 18 with a 17 key; the body is the next line",
       Dos("S" + s17 + "XY\n#00=1\n"), s17, true, '#'},
      {"line feeds alone", "S1\n#00=1\nS2\n#00=2\n", "2", true, '#'},
      {"stray CRs dropped", "S\r2\r\r\n#00=2\n", "2", true, '#'},
      {"Ctrl-Z ends the data", Dos("S1\n#00=1\n") + "\x1a" + Dos("S2\n"), "2", false, 0},
      {"Ctrl-Z behind the last line", Dos("S2\n#00=2\n") + "\x1a", "2", true, '#'},
      {"last line without LF loses its last char", "#00=1\nS12", "1", true, kEndOfFile},
      {"...so its own number is not found", "#00=1\nS12", "12", false, 0},
      {"no line ends at all", std::string(5000, 'S'), "", false, 0},
      {"the search goes on behind a failed candidate", Dos("SS12\nS12\n#"), "12", true, '#'},
  };
  for (const LookupCase& c : cases) {
    Rig rig;
    TempDrive drive(rig.k);
    drive.Write("F.PRM", c.file);
    DosTextReader in(rig.k.disk, (drive.path() / "F.PRM").string());
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(FindSerialRecord(in, KeyFor(c.typed)).matched, c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(in.Get(), c.next) << c.what;
    }
  }
}

TEST(FindSerialRecord, BinaryJunkEndsWithoutAMatch) {
  std::string junk;
  for (int i = 0; i < 70000; ++i)
    junk += static_cast<char>((i * 7919) % 256 == 26 ? 0 : (i * 7919) % 256);
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("J.PRM", junk);
  DosTextReader in(rig.k.disk, (drive.path() / "J.PRM").string());
  const HeaderCandidate header = FindSerialRecord(in, KeyFor("no such serial"));
  EXPECT_FALSE(header);
  EXPECT_EQ(in.Get(), kEndOfFile);
  EXPECT_LT(std::char_traits<char>::length(header.HeaderBuffer.data()), kHeaderBufferBytes);
}

TEST(MatchSerialHere, HeaderBufferHoldsTheCandidateCutToTheKey) {
  Rig rig;
  TempDrive drive(rig.k);
  drive.Write("F.PRM", Dos("100\n#00=1\n") + "Sxyz12345678901234567890\n");
  DosTextReader in(rig.k.disk, (drive.path() / "F.PRM").string());
  // Passed: cut to the key's length, which drops the line feed.
  const HeaderCandidate passed = MatchSerialHere(in, 'S', KeyFor("100"));
  EXPECT_TRUE(passed);
  EXPECT_STREQ(passed.HeaderBuffer.data(), "S100");
  EXPECT_EQ(in.Get(), '#');
  // Failed length test: the candidate as read stays.
  for (int c = in.Get(); c != 'S'; c = in.Get()) {
  }
  const HeaderCandidate header = MatchSerialHere(in, 'S', KeyFor("1"));
  EXPECT_FALSE(header);
  EXPECT_STREQ(header.HeaderBuffer.data(), "Sxyz123456789012345");
  EXPECT_EQ(header.length, 19);
  EXPECT_FALSE(header.has_lf);
  EXPECT_EQ(in.Get(), '6');
}

TEST(SerialKey, EndsAtAnExtendedKeysZeroAndComparesIgnoringCase) {
  SerialKey a = KeyFor("ab");
  a.text[3] = 0;
  // A character behind the zero shows that the view stops at the zero, not at the last slot
  // filled.
  a.text[4] = 59;
  EXPECT_EQ(a.View(), "Sab");
  EXPECT_TRUE(KeysEqual(a, KeyFor("AB")));
  EXPECT_FALSE(KeysEqual(a, KeyFor("ABC")));
}

}  // namespace
}  // namespace korax
