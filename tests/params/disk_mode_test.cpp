// Disk mode: a record looked at on the three pages, and ranges of records on the printer.
#include "params/disk_mode.hpp"

#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "records/parameter_records.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_picture.hpp"
#include "values/value_text.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::RecordLines;
using testing::Rig;
using testing::Row;
using testing::RowTrimmed;
using testing::TempDrive;

// Parameter numbers stay below 100, so no two records share a value: record 3, parameter 44 gives
// 344, and a wrong value names the record and parameter it came from.
std::string Tagged(int record, int n) { return std::to_string(record * 100 + n); }

// Records S1 to S5 whose values tell record and parameter apart.
std::string FiveRecords() {
  // The records are joined with plain line ends and converted once at the end, so that no line end
  // is converted twice.
  std::string text;
  for (int r = 1; r <= 5; ++r) {
    text += RecordLines(std::to_string(r), [r](int n) { return Tagged(r, n); });
  }
  return Dos(text);
}

// The expected print of a record without its header, because the header may carry typed text or
// another spelling. The two characters S and line feed are cut before Dos converts the line ends;
// afterwards the header would be three characters long.
std::string Body(int record) {
  std::string lines = RecordLines("", [record](int n) { return Tagged(record, n); });
  return Dos(lines.substr(2));  // without the header line "S\n"
}

// A drive with SET.PRM holding records 1 to 5, and a saved cursor at (3, 4), where the tests
// expect the cursor after a message or a finished print. As the drive is built from rig.k, rig has
// to be declared first.
struct DiskRig {
  DiskRig() : drive(rig.k) {
    rig.k.SavedCursor = WindowPlace{3, 4};
    drive.Write("SET.PRM", FiveRecords());
  }
  Rig rig;
  TempDrive drive;
};

TEST(DiskMode, LookShowsTheRecordOnAllThreePagesAndF1Leaves) {
  DiskRig d;
  d.rig.keys.Key(keys::kF2).Type("a:set.prm").Enter().Type("3").Enter().Type("kk");
  EXPECT_EQ(d.rig.Run([](Korax& k) { RunDiskMode(k); }),
            testing::kScriptDone);  // back in the key loop
  // Looking at a record also loads it: its 64 values replace those in ParameterTable, from 300 for
  // parameter 0 to 363 for parameter 63.
  for (int n = 0; n < 64; ++n) {
    EXPECT_EQ(ValueChars(d.rig.k.ParameterTable[static_cast<std::size_t>(n)]), Tagged(3, n));
  }
  // The record's last page, and disk mode's keys on row 25 in white on green.
  const testing::Picture last_page{
      .text = R"(
                    #44=344
                    #45=345
                    #46=346
                    #47=347
                    #48=348
                    #49=349
                    #50=350
                    #51=351
                    #52=352
                    #53=353
                    #54=354
                    #55=355
                    #56=356
                    #57=357
                    #58=358
                    #59=359
                    #60=360
                    #61=361
                    #62=362
                    #63=363




 F1:Exit  F2:Look  F3:Print
)",
      .attributes = R"(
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
b
ggggggggggggggggggggggggggggb
)",
      .legend = {{'b', 0x1F}, {'g', 0x2F}},
      .cursor = Place{5, 1},
  };
  EXPECT_TRUE(testing::ScreenShows(d.rig.k.screen, last_page));
  // A semicolon is the second of the two codes F1 sends, and it is enough to make the key loop
  // return. The earlier run ended only because its keys ran out.
  d.rig.keys.Type(";");
  EXPECT_EQ(d.rig.Run([](Korax& k) {
    k.screen.MoveCursor(1, 1);
    RunDiskMode(k);
  }),
            testing::kReturned);
}

// No key leaves the look on page 1 and one key on page 2, both with the prompt on row 24.
TEST(DiskMode, LookPagesOneAndTwoWaitForAKey) {
  for (int pages = 1; pages <= 2; ++pages) {
    DiskRig d;
    d.rig.keys.Type("a:SET.PRM").Enter().Type("2").Enter();
    if (pages == 2) d.rig.keys.Type("k");
    EXPECT_EQ(d.rig.Run([](Korax& k) { LookAtRecord(k); }), testing::kScriptDone);
    const int first = pages == 1 ? 0 : 22;
    // Seven cells from column 21 hold the label and a three-digit value: "# 0=200" on page 1 and
    // "#22=222" on page 2.
    EXPECT_EQ(Row(d.rig.k.screen, 1, 21, 7),
              "#" + std::string(first == 0 ? " 0" : "22") + "=" + Tagged(2, first));
    EXPECT_EQ(RowTrimmed(d.rig.k.screen, 24), "Please press Enter key to see next page!");
  }
}

// A slot takes 11 characters of a value, so 123456789012 loses its last digit, and the rest of a
// long line must not run into the next slot. A record ends at the next header, at the end of the
// file or at Ctrl-Z, whichever comes first; the parameters it does not reach become empty.
TEST(DiskMode, LookKeepsEveryValueInItsSlotWhateverTheFile) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> first_values;
  } cases[] = {
      {"long values cut to 11",
       Dos("S1\n#00=" + std::string(50, '4') + "\n#01=123456789012\n"),
       {std::string(11, '4'), "12345678901", ""}},
      {"short record then the next", Dos("S1\n#00=5\nS2\n#00=6\n"), {"5", "", ""}},
      {"no line ends", "S1\n#00=77", {"77", "", ""}},
      {"Ctrl-Z in the middle", "S1\n#00=1\n#01=2\x1a\n#02=3\n", {"1", "2", ""}},
  };
  for (const auto& c : cases) {
    DiskRig d;
    d.drive.Write("J.PRM", c.file);
    // Filling the slots with z first makes a slot that the look failed to set or clear show up as
    // leftover letters.
    for (auto& slot : d.rig.k.ParameterTable) slot.fill('z');
    d.rig.keys.Type("a:j.prm").Enter().Type("1").Enter().Type("kk");
    EXPECT_EQ(d.rig.Run([](Korax& k) { LookAtRecord(k); }), testing::kReturned) << c.what;
    for (std::size_t n = 0; n < c.first_values.size(); ++n) {
      EXPECT_EQ(ValueChars(d.rig.k.ParameterTable[n]), c.first_values[n]) << c.what;
    }
    // None of the files has a parameter 63, so its slot must have been emptied, not left with the
    // z's.
    EXPECT_EQ(ValueChars(d.rig.k.ParameterTable[63]), "") << c.what;
  }
}

// SET.PRM has records 1 to 5, so 9 is missing even when the file itself opens.
TEST(DiskMode, LookFailuresLeaveAMessage) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"a:set", "Cannot open the file!"},
               {"a:gone.prm", "Cannot open the file!"},
               {"a:set.prm", "Cannot find this number!"}};
  for (const auto& c : cases) {
    DiskRig d;
    d.rig.keys.Type(c.name).Enter().Type("9").Enter();
    EXPECT_EQ(d.rig.Run([](Korax& k) { LookAtRecord(k); }), testing::kReturned);
    EXPECT_EQ(RowTrimmed(d.rig.k.screen, 24), c.message) << c.name;
    EXPECT_EQ(d.rig.k.screen.HardwareCursor(), (Place{3, 4})) << c.name;
  }
}

// Types the answers in the order of the prompts: file, start, end, a key for the printer, then the
// text to add to the first header line. With no job it returns a marker, which a test cannot
// mistake for an empty printout.
std::string PrintRange(DiskRig& d, const std::string& start, const std::string& end,
                       const std::string& text = "") {
  d.rig.keys.Type("a:set.prm").Enter().Type(start).Enter().Type(end).Enter();
  d.rig.keys.Type("k").Type(text).Enter();
  d.rig.Run([](Korax& k) { PrintRecordRange(k); });
  return d.rig.printer.jobs.empty() ? "<nothing printed>" : d.rig.printer.jobs[0];
}

// Both ends of the range are printed. The typed text x7 is added to the first header only, giving
// S2x7, while S3 and S4 stay plain. Form feeds stand between records, so none follows the last
// one, and the whole range is one job.
TEST(PrintRecordRange, PrintsFromStartToEndWithAFormFeedBeforeEachFurtherRecord) {
  DiskRig d;
  EXPECT_EQ(PrintRange(d, "2", "4", "x7"),
            Dos("S2x7\n") + Body(2) + "\f" + Dos("S3\n") + Body(3) + "\f" + Dos("S4\n") + Body(4));
  EXPECT_EQ(RowTrimmed(d.rig.k.screen, 24), "");
  EXPECT_EQ(d.rig.k.screen.HardwareCursor(), (Place{3, 4}));
}

// AB and aB count as equal, since case is ignored. The first header shows the start number as
// typed: the file has Sab, the print SAB. Record c must not follow.
TEST(PrintRecordRange, EqualKeysPrintTheStartRecordAlone) {
  DiskRig d;
  d.drive.Write("SET.PRM", Dos(RecordLines("ab", [](int n) { return Tagged(1, n); }) +
                               RecordLines("c", [](int n) { return Tagged(2, n); })));
  EXPECT_EQ(PrintRange(d, "AB", "aB"), Dos("SAB\n") + Body(1));
}

// The end number XY10 is longer than the start number and matches the saved Xy10. Headers after
// the first keep the spelling of the file, hence SXy10, and the print stops before record x.
TEST(PrintRecordRange, KeysOfDifferentLengthsAndHeadersAsSaved) {
  DiskRig d;
  d.drive.Write("SET.PRM", Dos(RecordLines("7", [](int n) { return Tagged(1, n); }) +
                               RecordLines("Xy10", [](int n) { return Tagged(2, n); }) +
                               RecordLines("x", [](int n) { return Tagged(3, n); })));
  EXPECT_EQ(PrintRange(d, "7", "XY10"), Dos("S7\n") + Body(1) + "\f" + Dos("SXy10\n") + Body(2));
}

// The end is looked for from the start record onward, so 4 to 2 fails although both records exist.
// With 2 to 9 the start is found, yet still no job appears: a range without an end is not printed
// in part.
TEST(PrintRecordRange, NumbersNotFoundAfterTheStartPrintNothing) {
  const struct {
    const char* what;
    const char* start;
    const char* end;
  } cases[] = {
      {"no such start", "9", "4"}, {"end before the start", "4", "2"}, {"no such end", "2", "9"}};
  for (const auto& c : cases) {
    DiskRig d;
    EXPECT_EQ(PrintRange(d, c.start, c.end), "<nothing printed>") << c.what;
    EXPECT_EQ(RowTrimmed(d.rig.k.screen, 24), "Can't find this number !") << c.what;
    EXPECT_EQ(d.rig.k.screen.HardwareCursor(), (Place{3, 4})) << c.what;
  }
}

// The 22-character serial belongs to the record in the middle, so its header is copied from the
// file, not typed. It must come out as one line, neither cut short nor repeated.
TEST(PrintRecordRange, ALongHeaderLineIsPrintedWholeAndOnce) {
  DiskRig d;
  const std::string long_serial = "12345678901234567890XY";
  d.drive.Write("SET.PRM", Dos(RecordLines("1", [](int n) { return Tagged(1, n); }) +
                               RecordLines(long_serial, [](int n) { return Tagged(2, n); }) +
                               RecordLines("3", [](int n) { return Tagged(3, n); })));
  EXPECT_EQ(PrintRange(d, "1", "3"), Dos("S1\n") + Body(1) + "\f" + Dos("S" + long_serial + "\n") +
                                         Body(2) + "\f" + Dos("S3\n") + Body(3));
}

// Values may hold a capital S: only a line that begins with S starts a record, in the look as
// in the print.
TEST(DiskMode, ValuesWithACapitalSStayInTheirRecord) {
  // Even parameters hold XS and the number of the next record, odd ones a lone S. In record 1 the
  // value XS2 therefore contains the text of header S2, which would mislead a search that looked
  // for S anywhere in a line.
  auto value = [](int record) {
    return [record](int n) { return n % 2 == 0 ? "XS" + std::to_string(record + 1) : "S"; };
  };
  const std::string file =
      Dos(RecordLines("1", value(1)) + RecordLines("2", value(2)) + RecordLines("3", value(3)));
  auto body = [&](int record) { return Dos(RecordLines("", value(record)).substr(2)); };
  {
    DiskRig d;
    d.drive.Write("SET.PRM", file);
    // If a value could pass for a header, the range would end early, inside record 1, or a form
    // feed would split it.
    EXPECT_EQ(PrintRange(d, "1", "2"), Dos("S1\n") + body(1) + "\f" + Dos("S2\n") + body(2));
  }
  DiskRig d;
  d.drive.Write("SET.PRM", file);
  d.rig.keys.Type("a:set.prm").Enter().Type("3").Enter().Type("kk");
  d.rig.Run([](Korax& k) { LookAtRecord(k); });
  // Record 2 holds the value XS3 ahead of the real header S3. Getting XS4 for parameter 0 shows
  // that the look went on to record 3 itself.
  EXPECT_EQ(ValueChars(d.rig.k.ParameterTable[0]), "XS4");
  EXPECT_EQ(ValueChars(d.rig.k.ParameterTable[63]), "S");
}

// Start and end both exist and the prompts are answered in full, so the printer is the only thing
// that can fail here.
TEST(PrintRecordRange, AMissingPrinterIsReported) {
  DiskRig d;
  d.rig.printer.available = false;
  EXPECT_EQ(PrintRange(d, "1", "2"), "<nothing printed>");
  EXPECT_EQ(RowTrimmed(d.rig.k.screen, 24), "Cannot open the printer!");
}

}  // namespace
}  // namespace korax
