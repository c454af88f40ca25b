// The screen pictures the tests compare with: what matches, what is told apart, and how a
// difference is reported.
#include "support/screen_picture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korax {
namespace {

using testing::Area;
using testing::Picture;
using testing::SameScreen;
using testing::ScreenShows;

// White on blue, "Hi" and a double-lined corner at the top left, a red 7 at (80, 25), the
// cursor at (4, 2).
TextScreen Sample() {
  TextScreen s;
  s.SetAttribute(0x1F);
  // Clearing paints with the current attribute, so the attribute has to be set first.
  s.ClearWindow();
  s.WriteText("Hi\xC9");
  // A saved cell is its character followed by its attribute; 0x14 is red (4) on blue (1).
  const std::uint8_t seven[] = {'7', 0x14};
  s.RestoreRect(80, 25, 80, 25, seven);  // written, the last cell would scroll the screen
  // Text that a test writes after this lands in row 2 from column 4, still in 0x1F unless the test
  // changes the attribute.
  s.MoveCursor(4, 2);
  return s;
}

// The leading newline is not a row, as in a raw string opened on its own line. Of the 24 that
// follow, the first ends row 1 and the other 23 make the blank rows 2 to 24; row 25 is written out
// to reach the 7 in column 80.
const std::string kText = "\nHi╔" + std::string(24, '\n') + std::string(79, ' ') + "7\n";
std::string Repeat(const std::string& row, int times) {
  std::string rows;
  for (int i = 0; i < times; ++i) rows += row;
  return rows;
}
// A single letter stands for a whole row of one attribute. The last row needs all 80 letters
// because its last cell differs.
const std::string kAttributes = "\n" + Repeat("b\n", 24) + std::string(79, 'b') + "r\n";

TEST(ScreenPicture, WhatMatchesAndWhatIsToldApart) {
  // An empty change leaves the sample as it is, and report needs to be only a part of the failure
  // message.
  struct Case {
    const char* what;
    std::function<void(TextScreen&)> change;
    Picture picture;
    const char* report;  // nullptr: the screen shows the picture
  };
  const std::string full_rows =
      "\n" + Repeat(std::string(80, 'b') + "\n", 24) + std::string(79, 'b') + "r\n";
  const std::string dont_care = "\n" + Repeat(".\n", 25);
  const std::string too_wide(81, ' ');
  // This stops at row 24, before the red 7, so that one letter can describe every cell of the
  // area.
  const std::string first_rows = "Hi╔" + std::string(24, '\n');
  const Case cases[] = {
      {"as pictured",
       {},
       {.text = kText,
        .attributes = kAttributes,
        .legend = {{'b', 0x1F}, {'r', 0x14}},
        .cursor = Place{4, 2}},
       nullptr},
      {"attribute rows written out in full",
       {},
       {.text = kText, .attributes = full_rows, .legend = {{'b', 0x1F}, {'r', 0x14}}},
       nullptr},
      {"one attribute row for all",
       {},
       {.text = first_rows,
        .attributes = "b",
        .legend = {{'b', 0x1F}},
        .area = testing::Rows(1, 24)},
       nullptr},
      {"'.' takes any attribute", {}, {.text = kText, .attributes = dont_care}, nullptr},
      {"attributes left out", {}, {.text = kText}, nullptr},
      {"an area",
       {},
       {.text = "Hi╔ \n    ",
        .attributes = "b\nb",
        .legend = {{'b', 0x1F}},
        .area = Area{1, 1, 4, 2}},
       nullptr},
      {"a character",
       [](TextScreen& s) { s.WriteText("x"); },
       {.text = kText},
       "1 character and 0 attributes differ"},
      {"a short row is blank to its end",
       [](TextScreen& s) { s.WriteText("x"); },
       {.text = "  ", .area = Area{1, 2, 80, 2}},
       "|   x "},
      {"an attribute",
       [](TextScreen& s) {
         // Writing a blank over a blank changes the attribute alone, so the text still matches and
         // only the legend lacks an entry.
         s.SetAttribute(0x1E);
         s.WriteText(" ");
       },
       {.text = kText, .attributes = kAttributes, .legend = {{'b', 0x1F}, {'r', 0x14}}},
       "Not in the legend: 0x1E, first at (4, 2)"},
      {"the cursor",
       {},
       {.text = kText, .cursor = Place{40, 8}},
       "The cursor is at (4, 2), pictured at (40, 8)"},
      {"too few rows", {}, {.text = "Hi╔"}, "bad picture: the picture has 1 text rows"},
      {"a row too wide",
       {},
       {.text = too_wide, .area = Area{1, 1, 80, 1}},
       "is wider than the area's 80 columns"},
      {"a letter not in the legend",
       {},
       {.text = kText, .attributes = kAttributes},
       "the letter 'b' is not in the legend"},
      {"an area off the screen",
       {},
       {.text = "", .area = Area{80, 25, 81, 25}},
       "is not on the screen"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh sample, so one case's change cannot reach the next.
    TextScreen s = Sample();
    // Calling an empty std::function would throw, hence the test.
    if (c.change) c.change(s);
    const ::testing::AssertionResult result = ScreenShows(s, c.picture);
    if (c.report == nullptr) {
      EXPECT_TRUE(result) << c.what;
    } else {
      // A badly formed picture has to fail the comparison as well, with its own message, rather
      // than pass or stop the run.
      EXPECT_FALSE(result) << c.what;
      EXPECT_NE(std::string(result.message()).find(c.report), std::string::npos)
          << c.what << "\n"
          << result.message();
    }
  }
}

// The report sets the differing rows side by side with the differing cells marked, and gives
// the shown screen as a picture to paste.
TEST(ScreenPicture, ReportShowsTheRowsSideBySide) {
  TextScreen s = Sample();
  s.WriteText("x");
  const Picture picture{
      .text = kText, .attributes = kAttributes, .legend = {{'b', 0x1F}, {'r', 0x14}}};
  // The message is copied into a string because the result that owns it is gone at the end of this
  // statement.
  const std::string report = ScreenShows(s, picture).message();
  const std::string blank(80, ' ');
  std::string shown_row = blank, marks = blank;
  // Index 3 counts from zero and is column 4, where the sample's cursor stood.
  shown_row[3] = 'x';
  marks[3] = '^';
  // The pictured row stands on the left and the shown row on the right. The mark line begins with
  // four spaces to match the width of the row number, so each ^ falls under its cell on both
  // sides.
  EXPECT_NE(
      report.find("  2 |" + blank + "| |" + shown_row + "|\n    |" + marks + "| |" + marks + "|\n"),
      std::string::npos)
      << report;
  EXPECT_EQ(report.find("  1 |"), std::string::npos) << "rows that match are left out";
  // Rows are given without their trailing blanks, so row 2 is three spaces and the x, and the row
  // after it is empty.
  EXPECT_NE(report.find("The screen as a picture:\nR\"(\nHi╔\n   x\n\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("R\"(\nb\nb\nb\n"), std::string::npos) << report;
}

TEST(ScreenPicture, SameScreenComparesEveryCell) {
  const TextScreen a = Sample();
  EXPECT_TRUE(SameScreen(a, Sample()));
  TextScreen b = Sample();
  // Only the attribute of cell (4, 2) changes, since the blank replaces a blank; the report must
  // count the two kinds of difference apart.
  b.SetAttribute(0x1E);
  b.WriteText(" ");
  const ::testing::AssertionResult result = SameScreen(b, a);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("0 characters and 1 attribute differ"),
            std::string::npos)
      << result.message();
}

}  // namespace
}  // namespace korax
