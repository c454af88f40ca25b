// The parameter set: names and labels, page drawing, the row highlight, the undo copy.
#include "params/parameter_set.hpp"

#include <gtest/gtest.h>

#include <string>

#include "editor/edit_page.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_picture.hpp"
#include "values/value_text.hpp"

namespace korax {
namespace {

using testing::Picture;
using testing::Rig;
using testing::Row;
using testing::SameScreen;
using testing::ScreenShows;

// Writes the text and a CR, leaving the bytes behind it as they were. Pass at most 11 characters,
// so that the CR lands no further than index 11.
void SetValue(ValueText& slot, std::string_view text) {
  std::copy(text.begin(), text.end(), slot.begin());
  slot[text.size()] = kCr;
}

const testing::Legend kBlue = {{'b', 0x1F}};

// A tool screen: white on blue everywhere, as the drive mode sets it up.
void BlueScreen(Korax& k) {
  // The attribute has to be set first, since clearing fills the cells with the current one.
  k.screen.SetAttribute(0x1F);
  k.screen.ClearWindow();
}

TEST(ParameterSet, NamesAndLabels) {
  const struct {
    int n;
    std::string_view name, label;
  } cases[] = {
      {0, "resolution", "# 0="},
      {1, "", "# 1="},
      {9, "input mode", "# 9="},
      {10, "", "#10="},
      {21, "KORAX mode", "#21="},
      {30, "", "#30="},
      {34, "maintenance code", "#34="},
      {35, "", "#35="},
      {63, "", "#63="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueName(ParameterValues(), c.n), c.name) << c.n;
    EXPECT_EQ(ParameterLabel(c.n), c.label) << c.n;
  }
  int named = 0;
  for (int n = 0; n < 64; ++n) named += ValueName(ParameterValues(), n).empty() ? 0 : 1;
  EXPECT_EQ(named, 30);
  EXPECT_EQ(ValueName(ParameterValues(), 64), "");
  EXPECT_EQ(ParameterLabel(-1), "");
}

TEST(ParameterSet, PagesAndRows) {
  // Going to page and row and back must give the same number. With 22 rows to a page, parameter 63
  // is on page 3, row 20: 2 * 22 + 20 - 1 = 63. The fixed places below pin the layout itself,
  // which a round trip alone would not.
  for (int n = 0; n < 64; ++n) {
    EXPECT_EQ(ParameterAt(PageOfParameter(n), RowOfParameter(n)), n) << n;
  }
  EXPECT_EQ(ParameterAt(1, 22), 21);
  EXPECT_EQ(ParameterAt(2, 1), 22);
  EXPECT_EQ(ParameterAt(3, 20), 63);
  // Rows 21 and 22 of the last page, and places off the pages, hold no parameter.
  for (auto [page, row] : {std::pair{3, 21}, {3, 22}, {1, 23}, {0, 1}, {4, 1}, {1, 0}}) {
    EXPECT_EQ(ParameterAt(page, row), -1) << page << "," << row;
  }
}

TEST(ParameterSet, PageOneLayout) {
  Rig rig;
  Korax& k = rig.k;
  for (auto& slot : k.ParameterTable) SetValue(slot, "");
  SetValue(k.ParameterTable[0], "250");
  // The longest value a slot holds, on the last row of the page.
  SetValue(k.ParameterTable[21], "12345678901");
  BlueScreen(k);
  ShowParameterPage(k, 1);

  // Names and labels on the parameters' 22 rows, the values from column 25 (an empty one
  // leaves it blank), all in white on blue.
  const Picture page{
      .text = R"(
 resolution         # 0=250
                    # 1=
 pole no.           # 2=
 rated current      # 3=
 current limit      # 4=
                    # 5=
                    # 6=
 Max. speed         # 7=
 sensing mode       # 8=
 input mode         # 9=
                    #10=
 I/O type           #11=
 initial mode       #12=
 electric gear(d)   #13=
 electric gear(n)   #14=
 electric volum     #15=
 electric trimmer   #16=
 position T. const  #17=
 velocity T. const  #18=
 accel. Gain        #19=
 Gain low           #20=
 KORAX mode         #21=12345678901



)",
      .attributes = "b",
      .legend = kBlue,
  };
  EXPECT_TRUE(ScreenShows(k.screen, page));
  // Drawing ends with the cursor on the first value, ready for typing.
  EXPECT_EQ(k.screen.CursorColumn(), 25);
  EXPECT_EQ(k.screen.CursorRow(), 1);
}

// Drawing a page over another replaces rows 1 to 22 and leaves rows 24 and 25 alone; the last
// page leaves its spare rows blank.
TEST(ParameterSet, PageThreeReplacesTheOldPage) {
  Rig rig;
  Korax& k = rig.k;
  for (int n = 0; n < 64; ++n) SetValue(k.ParameterTable[static_cast<std::size_t>(n)], "v");
  BlueScreen(k);
  k.screen.MoveCursor(1, 24);
  k.screen.WriteText("message");
  k.screen.MoveCursor(1, 25);
  k.screen.WriteText(" F1:Exit");
  ShowParameterPage(k, 1);
  // Row 21 has no parameter on page 3, and column 40 lies beyond the one-character values. This
  // text therefore goes away only if drawing clears the whole row, spare rows included.
  k.screen.MoveCursor(40, 21);
  k.screen.WriteText("stale");
  ShowParameterPage(k, 3);

  const Picture page{
      .text = R"(
                    #44=v
                    #45=v
                    #46=v
                    #47=v
                    #48=v
                    #49=v
                    #50=v
                    #51=v
                    #52=v
                    #53=v
                    #54=v
                    #55=v
                    #56=v
                    #57=v
                    #58=v
                    #59=v
                    #60=v
                    #61=v
                    #62=v
                    #63=v



message
 F1:Exit
)",
      .attributes = "b",
      .legend = kBlue,
  };
  EXPECT_TRUE(ScreenShows(k.screen, page));
}

// Value bytes go through the control-byte rules: a line feed continues one row lower.
TEST(ParameterSet, LineFeedInAValueContinuesBelow) {
  Rig rig;
  Korax& k = rig.k;
  for (auto& slot : k.ParameterTable) SetValue(slot, "");
  // Parameter 21 sits on row 22, the last of the page, so no other parameter is drawn over the row
  // where its value continues. The line feed keeps the column: "12" fills columns 25 and 26, and
  // the 3 lands in column 27 of row 23.
  SetValue(k.ParameterTable[21], "12\n3");
  BlueScreen(k);
  ShowParameterPage(k, 1);
  EXPECT_EQ(Row(k.screen, 22, 25, 3), "12 ");
  EXPECT_EQ(Row(k.screen, 23, 25, 3), "  3");
}

TEST(ParameterSet, HighlightShiftsTheWholeRow) {
  Rig rig;
  Korax& k = rig.k;
  BlueScreen(k);
  k.screen.MoveCursor(25, 3);
  k.screen.SetAttribute(0x14);
  k.screen.WriteText("9");  // a compare's red value
  // Parks the cursor away from row 3, so the checks below can tell that highlighting leaves it in
  // place.
  k.screen.MoveCursor(7, 9);

  // Highlighting adds 0x10 to each cell's attribute instead of setting a fixed one, so the red
  // value stays distinct: 0x14 becomes 0x24 while 0x1F becomes 0x2F.
  HighlightRow(k, 3);
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(k.screen.At(col, 3).attr, col == 25 ? 0x24 : 0x2F) << col;
  }
  EXPECT_EQ(k.screen.At(25, 3).ch, '9');
  EXPECT_EQ(k.screen.At(1, 4).attr, 0x1F);
  EXPECT_EQ(k.screen.CursorColumn(), 7);
  EXPECT_EQ(k.screen.CursorRow(), 9);

  HighlightRow(k, 3);  // relative: twice adds 0x20
  EXPECT_EQ(k.screen.At(80, 3).attr, 0x3F);
  // Unhighlighting subtracts the same 0x10 without checking that the row was lit, here 0x1F - 0x10
  // = 0x0F. Callers must pair the two calls for a row to get its colours back.
  UnhighlightRow(k, 5);  // never highlighted: white on black
  EXPECT_EQ(k.screen.At(1, 5).attr, 0x0F);
  UnhighlightRow(k, 22);
  EXPECT_EQ(k.screen.At(80, 22).attr, 0x0F);
}

TEST(ParameterSet, HighlightBelowThePageDoesNothing) {
  Rig rig;
  Korax& k = rig.k;
  BlueScreen(k);
  const TextScreen before = k.screen;
  // Rows 23 to 25 are on the screen but below the parameters; 26 and 0 are off it. Two highlights
  // against one unhighlight would leave a row 0x10 higher if the calls acted on it, whereas a
  // plain pair would cancel out and hide that.
  for (int row : {23, 24, 25, 26, 0}) {
    HighlightRow(k, row);
    UnhighlightRow(k, row);
    HighlightRow(k, row);
  }
  EXPECT_TRUE(SameScreen(k.screen, before));
}

TEST(ParameterSet, UndoCopyStopsAtTheCr) {
  Rig rig;
  Korax& k = rig.k;
  for (auto& slot : k.UndoTable) slot.fill('u');
  for (int n = 0; n < 64; ++n) {
    SetValue(k.ParameterTable[static_cast<std::size_t>(n)], std::to_string(n * 7));
  }
  SetValue(k.ParameterTable[5], "");
  TakeUndoCopy(k);
  EXPECT_EQ(ValueChars(k.UndoTable[9]), "63");
  // Bytes behind the CR keep what the target held.
  EXPECT_EQ(k.UndoTable[9][3], 'u');
  EXPECT_EQ(k.UndoTable[5][0], kCr);
  EXPECT_EQ(k.UndoTable[5][1], 'u');

  const ValueSlots read = k.ParameterTable.values;
  RestoreUndoCopy(k);
  EXPECT_EQ(k.ParameterTable.values, read);

  SetValue(k.ParameterTable[9], "1");
  SetValue(k.ParameterTable[63], "12345678901");
  RestoreUndoCopy(k);
  EXPECT_EQ(ValueChars(k.ParameterTable[9]), "63");
  EXPECT_EQ(ValueChars(k.ParameterTable[63]), "441");
}

TEST(ParameterSet, SlotWithoutCrIsHeldToElevenCharacters) {
  ValueText full;
  // With no CR anywhere in the slot, only the limit of 11 characters ends the value. The copy then
  // puts a CR at index 11, so the target is properly ended although its source was not.
  full.fill('x');
  EXPECT_EQ(ValueChars(full), "xxxxxxxxxxx");
  ValueText to;
  to.fill('y');
  CopyValueText(full, to);
  EXPECT_EQ(ValueChars(to), "xxxxxxxxxxx");
  EXPECT_EQ(to[11], kCr);
}

}  // namespace
}  // namespace korax
