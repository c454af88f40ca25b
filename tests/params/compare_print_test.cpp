// Compare with a saved record (red values at column 40) and the printout of the set.
#include <gtest/gtest.h>

#include "console/keys.hpp"
#include "editor/edit_page.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_set.hpp"
#include "params/parameter_tool.hpp"
#include "records/parameter_records.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_picture.hpp"

namespace korax {
namespace {

using testing::Dos;
using testing::Picture;
using testing::RecordLines;
using testing::Rig;
using testing::Row;
using testing::RowTrimmed;
using testing::SampleValue;
using testing::ScreenShows;
using testing::SetValue;
using testing::TempDrive;

// White on blue, and the saved values' red on blue.
const testing::Legend kLegend = {{'b', 0x1F}, {'r', 0x14}};

// Sets the editor up as a user would have it when a compare or a print starts: 64 sample values,
// page 1 drawn, row 3 lit and the cursor at column 27 of that row. The rig is declared before the
// drive because the drive is built from rig.k, and members are built in the order of their
// declaration.
struct EditorRig {
  EditorRig() : drive(rig.k) {
    // The values have to be in place before ShowParameterPage below draws them.
    for (int n = 0; n < 64; ++n) SetValue(rig.k, n, SampleValue(n));
    rig.k.screen.SetAttribute(0x1F);
    rig.k.screen.ClearWindow();
    ShowParameterPage(rig.k, 1);
    HighlightRow(rig.k, 3);
    // The saved cursor and the screen's cursor start on the same cell, (27, 3). The tests for
    // early ends and for printing expect the cursor to be there again afterwards.
    rig.k.SavedCursor = WindowPlace{27, 3};
    rig.k.screen.MoveCursor(27, 3);
  }
  // The result tells how the run ended: kReturned when CompareWithFile came back by itself,
  // kScriptDone when the typed keys ran out while it was still waiting for one.
  int Compare() {
    return rig.Run([](Korax& k) { CompareWithFile(k); });
  }
  // The cells of rows 1 to 22 drawn in red on blue.
  std::vector<Place> RedCells() const {
    std::vector<Place> red;
    // A page has 22 parameter rows, so the prompt and message line, row 24, is left out of the
    // scan. A blank cell counts too if its attribute is red on blue.
    for (int row = 1; row <= 22; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (rig.k.screen.At(col, row).attr == 0x14) red.push_back({col, row});
      }
    }
    return red;
  }
  Rig rig;
  TempDrive drive;
};

// The file holds two records. The first, S1, has x for each value, so a compare against the wrong
// one would fill the page with red. The serial is saved as a5 and typed as A5, so the lookup must
// ignore case.
TEST(CompareWithFile, AJustSavedRecordShowsNothingInRedOnAnyPage) {
  for (int pages = 1; pages <= 3; ++pages) {
    EditorRig e;
    e.drive.Write("SET.PRM",
                  Dos(RecordLines("1", [](int) { return "x"; }) + RecordLines("a5", SampleValue)));
    e.rig.keys.Type("a:set.prm").Enter().Type("A5").Enter();
    // One key takes the compare on to the next page, so page p is reached with p - 1 keys. With
    // none it stops on page 1, with two it has gone on to page 3.
    for (int p = 1; p < pages; ++p) e.rig.keys.Type("k");
    e.Compare();
    EXPECT_EQ(e.rig.k.parameter_page, pages);
    // The label starts at column 21, which is index 20 in the row's text. With 22 rows to a page
    // the pages begin at parameters 0, 22 and 44.
    EXPECT_EQ(RowTrimmed(e.rig.k.screen, 1).substr(20, 4), std::string(pages == 1   ? "# 0="
                                                                       : pages == 2 ? "#22="
                                                                                    : "#44="));
    EXPECT_TRUE(e.RedCells().empty()) << "page " << pages;
  }
}

TEST(CompareWithFile, DifferencesStandInRedAtColumn40) {
  EditorRig e;
  // In two of the three differences the saved text is the beginning of the current one, 15 of 150
  // and -4 of -40. A comparison that stopped at the end of the saved text would miss both.
  SetValue(e.rig.k, 2, "150");   // saved 15: shown
  SetValue(e.rig.k, 45, "1");    // saved empty: different, but nothing to show
  SetValue(e.rig.k, 63, "-40");  // saved -4
  e.drive.Write("SET.PRM", Dos(RecordLines("9", [](int n) {
                  return n == 2 ? "15" : n == 45 ? "" : n == 63 ? "-4" : SampleValue(n);
                })));
  e.rig.keys.Type("a:SET.Prm").Enter().Type("9").Enter();
  EXPECT_EQ(e.Compare(), testing::kScriptDone);  // waiting at page 1's prompt
  // The saved 15 stands in red beside the 150 of row 3. Past the prompt, row 24 is blank
  // whatever its foreground.
  const Picture first_page{
      .text = R"(
 resolution         # 0=0
                    # 1=13
 pole no.           # 2=150            15
 rated current      # 3=39
 current limit      # 4=52
                    # 5=
                    # 6=78
 Max. speed         # 7=91
 sensing mode       # 8=104
 input mode         # 9=117
                    #10=130
 I/O type           #11=143
 initial mode       #12=
 electric gear(d)   #13=169
 electric gear(n)   #14=182
 electric volum     #15=195
 electric trimmer   #16=208
 position T. const  #17=221
 velocity T. const  #18=234
 accel. Gain        #19=
 Gain low           #20=260
 KORAX mode         #21=273

Please press Enter key for next page!

)",
      .attributes = R"(
b
b
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrb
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
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.
b
)",
      .legend = kLegend,
  };
  EXPECT_TRUE(ScreenShows(e.rig.k.screen, first_page));

  // The first rig stopped at the prompt of page 1, so a second one with the same three differences
  // and the same file runs through to the last page.
  EditorRig done;
  SetValue(done.rig.k, 2, "150");
  SetValue(done.rig.k, 45, "1");
  SetValue(done.rig.k, 63, "-40");
  done.drive.Write("SET.PRM", e.drive.Read("SET.PRM"));
  // F1 arrives as two codes, and each answers one prompt. This single key therefore passes page 1
  // and page 2, and the compare ends on page 3.
  done.rig.keys.Type("a:SET.Prm").Enter().Type("9").Enter().Key(keys::kF1);  // a code a prompt
  EXPECT_EQ(done.Compare(), testing::kReturned);
  // The last page, no row lit, the saved -4 in red; row 24 cleared.
  const Picture last_page{
      .text = R"(
                    #44=572
                    #45=1
                    #46=598
                    #47=
                    #48=624
                    #49=637
                    #50=650
                    #51=663
                    #52=676
                    #53=689
                    #54=
                    #55=715
                    #56=728
                    #57=741
                    #58=754
                    #59=767
                    #60=780
                    #61=
                    #62=806
                    #63=-40            -4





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
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrb
b
b
b
b
b
)",
      .legend = kLegend,
      .cursor = Place{45, 1},
  };
  EXPECT_TRUE(ScreenShows(done.rig.k.screen, last_page));
  // Drawing in red must not leave red as the current attribute, or later text would come out in
  // it. It has to be the 0x1F set by EditorRig again.
  EXPECT_EQ(done.rig.k.screen.Attribute(), 0x1F);
  EXPECT_EQ(done.rig.k.parameter_page, 3);
}

TEST(CompareWithFile, EndsEarlyWithAMessageAndTheCursorBack) {
  const struct {
    const char* name;
    const char* serial;
    const char* message;
  } cases[] = {
      {"a:set", "1", "Cannot open the file!"},  // no extension, though set.prm exists
      {"a:none.prm", "1", "Cannot open the file!"},
      {"a:set.prm", "2", "Cannot find this number!"},
  };
  for (const auto& c : cases) {
    EditorRig e;
    // Only record 1 is saved, so the third case opens the file but finds no record 2.
    e.drive.Write("set.prm", Dos(RecordLines("1", SampleValue)));
    e.rig.keys.Type(c.name).Enter().Type(c.serial).Enter();
    EXPECT_EQ(e.Compare(), testing::kReturned) << c.name;
    EXPECT_EQ(RowTrimmed(e.rig.k.screen, 24), c.message) << c.name;
    EXPECT_EQ(e.rig.k.screen.HardwareCursor(), (Place{27, 3})) << c.name;
    // Column 1 of row 3 belongs to the row lit by EditorRig. A compare that gives up early must
    // leave that page as it was, while a complete one ends with no row lit.
    EXPECT_EQ(e.rig.k.screen.At(1, 3).attr, 0x2F) << c.name;  // the highlight stays
  }
}

// Each file breaks the usual form of a record in one way. The saved value is shown from column 40,
// so 39 characters fill columns 40 to 78. The blank at the end of each expected text shows that
// nothing was written behind the value: of 60 sevens, 39 appear and column 79 stays empty.
TEST(CompareWithFile, ShortRecordsAndLongLinesStayInBounds) {
  const std::string long_value(60, '7');
  const struct {
    const char* what;
    std::string file;
    std::string row1_col40;  // page 1, parameter 0
  } cases[] = {
      {"long value cut at 39", Dos("S1\n#00=" + long_value + "\n"), std::string(39, '7') + " "},
      {"twelve characters never equal a slot", Dos("S1\n#00=000000000000\n"), "000000000000 "},
      {"record of one line then the next record", Dos("S1\n#00=5\nS2\n#00=6\n"), "5 "},
      {"binary junk", std::string("S1\n#00=\x01\x02\xff\n\x1a", 12), std::string("\x01\x02\xff ")},
  };
  for (const auto& c : cases) {
    EditorRig e;
    e.drive.Write("J.PRM", c.file);
    // The two k keys answer the prompts of pages 1 and 2, so the run must return even though these
    // records have only parameter 0.
    e.rig.keys.Type("a:j.prm").Enter().Type("1").Enter().Type("kk");
    EXPECT_EQ(e.Compare(), testing::kReturned) << c.what;
    EXPECT_EQ(e.rig.k.screen.HardwareCursor(), (Place{45, 1})) << c.what;
  }
  // The first page as the user saw it.
  for (const auto& c : cases) {
    EditorRig e;
    e.drive.Write("J.PRM", c.file);
    // Without the two k keys the run stops at the first prompt while page 1 is still on the
    // screen. In the loop above, the last page has already replaced it.
    e.rig.keys.Type("a:j.prm").Enter().Type("1").Enter();
    e.Compare();
    EXPECT_EQ(Row(e.rig.k.screen, 1, 40, static_cast<int>(c.row1_col40.size())), c.row1_col40)
        << c.what;
  }
}

// The first k answers the printer prompt, and the text up to Enter becomes the heading. It follows
// the S of the header line, so the printout has the same form as a saved record with that serial,
// and it goes out as one job.
TEST(PrintParameterSet, PrintsTheSetUnderTheTypedHeading) {
  EditorRig e;
  e.rig.keys.Type("k").Type("12 line 2").Enter();
  e.rig.Run([](Korax& k) { PrintParameterSet(k); });
  ASSERT_EQ(e.rig.printer.jobs.size(), 1u);
  EXPECT_EQ(e.rig.printer.jobs[0], Dos(RecordLines("12 line 2", SampleValue)));
  EXPECT_EQ(RowTrimmed(e.rig.k.screen, 24), "");
  EXPECT_EQ(e.rig.k.screen.HardwareCursor(), (Place{27, 3}));
}

// With F1 the first of its two codes answers the printer prompt and the second, a semicolon, is
// left over as the first character of the heading. That is why typing x gives S;x. Of 60 typed
// characters the heading keeps 48.
TEST(PrintParameterSet, HeadingEdgeCases) {
  const struct {
    const char* what;
    std::function<void(testing::FakeKeyboard&)> keys;
    std::string first_line;
  } cases[] = {
      {"empty heading", [](auto& k) { k.Type("k").Enter(); }, "S\r\n"},
      {"F1 at the printer prompt", [](auto& k) { k.Key(keys::kF1).Type("x").Enter(); }, "S;x\r\n"},
      {"48 typed characters at most",
       [](auto& k) { k.Type("k").Type(std::string(60, 'h')).Enter(); },
       "S" + std::string(48, 'h') + "\r\n"},
  };
  for (const auto& c : cases) {
    EditorRig e;
    c.keys(e.rig.keys);
    e.rig.Run([](Korax& k) { PrintParameterSet(k); });
    ASSERT_EQ(e.rig.printer.jobs.size(), 1u) << c.what;
    // The expected text includes the line end, so one character too many in the heading would fail
    // here as well.
    EXPECT_EQ(e.rig.printer.jobs[0].substr(0, c.first_line.size()), c.first_line) << c.what;
    // A single set is sent without a form feed; PrintRecordRange, by contrast, puts one between
    // records.
    EXPECT_EQ(e.rig.printer.jobs[0].find('\f'), std::string::npos) << c.what;
  }
}

// Two failures lead to the same message: a printer that cannot be opened, and one that opens but
// fails when written to. Both prompts are answered first in either case, and the cursor still goes
// back to its saved place.
TEST(PrintParameterSet, APrinterThatCannotBeReachedIsReportedAfterThePrompts) {
  for (bool open_fails : {true, false}) {
    EditorRig e;
    e.rig.printer.available = !open_fails;
    e.rig.printer.fail_writes = !open_fails;
    e.rig.keys.Type("k").Type("1").Enter();
    EXPECT_EQ(e.rig.Run([](Korax& k) { PrintParameterSet(k); }), testing::kReturned);
    EXPECT_EQ(RowTrimmed(e.rig.k.screen, 24), "Cannot open the printer!");
    EXPECT_EQ(e.rig.k.screen.HardwareCursor(), (Place{27, 3}));
  }
}

}  // namespace
}  // namespace korax
