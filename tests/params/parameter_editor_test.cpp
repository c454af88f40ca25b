// The parameter editor's key loop: what each key does to the values, the cursor, the page and
// the highlight.
#include <gtest/gtest.h>

#include <string>

#include "console/keys.hpp"
#include "editor/edit_page.hpp"
#include "params/parameter_set.hpp"
#include "params/parameter_tool.hpp"
#include "records/test_files.hpp"
#include "support/fake_platform.hpp"
#include "support/screen_picture.hpp"
#include "values/value_text.hpp"

namespace korax {
namespace {

using testing::Rig;
using testing::Row;

// Every cell of the row has this attribute.
bool RowIs(const TextScreen& screen, int row, std::uint8_t attr) {
  for (int col = 1; col <= 80; ++col) {
    if (screen.At(col, row).attr != attr) return false;
  }
  return true;
}

void SetValue(ValueText& slot, std::string_view text) {
  std::copy(text.begin(), text.end(), slot.begin());
  slot[text.size()] = kCr;
}

// The editor as the drive mode starts it: every value "1<n>", parameter 0 250, parameter 44
// empty, page 1 with row 1 highlighted and the undo copy taken.
void StartEditor(Korax& k) {
  for (int n = 0; n < 64; ++n) {
    SetValue(k.ParameterTable[static_cast<std::size_t>(n)], "1" + std::to_string(n));
  }
  SetValue(k.ParameterTable[0], "250");
  SetValue(k.ParameterTable[44], "");
  k.screen.SetAttribute(0x1F);
  k.screen.ClearWindow();
  TakeUndoCopy(k);
  k.parameter_page = 1;
  ShowParameterPage(k, 1);
  HighlightRow(k, 1);
}

class Editor : public ::testing::Test {
 protected:
  Editor() { StartEditor(k); }

  // Runs the editor on the keys typed so far followed by ';'; returns the byte that ended it.
  int Edit() {
    rig.keys.Type(";");
    int result = 0;
    EXPECT_EQ(rig.Run([&](Korax& kk) { result = EditParameterSet(kk); }), testing::kReturned);
    return result;
  }

  std::string Value(int n) const {
    return std::string(ValueChars(k.ParameterTable[static_cast<std::size_t>(n)]));
  }
  Place Cursor() const { return {k.screen.CursorColumn(), k.screen.CursorRow()}; }

  // The rows of 1 to 22 whose first cell is white on green.
  std::vector<int> LitRows() const {
    std::vector<int> rows;
    for (int row = 1; row <= 22; ++row) {
      if (k.screen.At(1, row).attr == 0x2F) rows.push_back(row);
    }
    return rows;
  }

  Rig rig;
  Korax& k = rig.k;
};

TEST_F(Editor, EndsOnF1AndF2AndTheirCharacters) {
  const struct {
    std::initializer_list<std::uint8_t> keys;
    int result;
  } cases[] = {{{0, keys::kF1}, 59}, {{';'}, 59}, {{0, keys::kF2}, 60}, {{'<'}, 60}};
  for (const auto& c : cases) {
    Rig r;
    r.keys.Bytes(c.keys);
    int result = 0;
    EXPECT_EQ(r.Run([&](Korax& kk) { result = EditParameterSet(kk); }), testing::kReturned);
    EXPECT_EQ(result, c.result);
  }
}

// Typing and Backspace on row 1 (parameter 0, "250"): the value in the slot and the cursor.
TEST_F(Editor, TypingAndBackspace) {
  const struct {
    std::string keys;
    std::string value;
    int column;
  } cases[] = {
      {"7", "7", 26},
      {"7\b", "", 25},
      {"7\b\b", "", 25},
      {"\b", "250", 25},  // at the value column Backspace does nothing
      {"1-2", "1-2", 28},
      {"+5", "+5", 27},
      {"1a.z \r\x1b\t2", "12", 27},  // letters, '.', space, Enter, Escape, Tab: nothing
      {"12345678901", "12345678901", 36},
      {"123456789012", "12345678901", 36},  // no room for a twelfth
      {"12345678901\b", "1234567890", 35},
      {"12345678901\b\b3", "1234567893", 35},
  };
  for (const auto& c : cases) {
    Rig r;
    Korax& kk = r.k;
    StartEditor(kk);
    r.keys.Type(c.keys).Type(";");
    const ValueSlots before = kk.ParameterTable.values;
    EXPECT_EQ(r.Run([](Korax& x) { EditParameterSet(x); }), testing::kReturned);
    EXPECT_EQ(ValueChars(kk.ParameterTable[0]), c.value) << c.keys;
    EXPECT_EQ(kk.screen.CursorColumn(), c.column) << c.keys;
    EXPECT_EQ(kk.screen.RowText(1, 25, 12), c.value + std::string(12 - c.value.size(), ' '))
        << c.keys;
    // No key reaches past the cursor row's own slot.
    for (std::size_t n = 1; n < 64; ++n) EXPECT_EQ(kk.ParameterTable[n], before[n]) << c.keys;
  }
}

TEST_F(Editor, AltXTypesAMinus) {
  rig.keys.Type("4").Key(45).Type("1");
  Edit();
  EXPECT_EQ(Value(0), "4-1");
}

// Typed characters and the cleared rest of the row match the highlight, and go back to white on
// blue with the row when the cursor leaves it.
TEST_F(Editor, TypedRowColoursAndDown) {
  rig.keys.Type("7");
  rig.Run([](Korax& kk) { EditParameterSet(kk); });  // stops when the keys run out
  EXPECT_EQ(k.screen.At(25, 1).ch, '7');
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(k.screen.At(col, 1).attr, 0x2F) << col;
  EXPECT_EQ(Row(k.screen, 1, 25, 3), "7  ");

  rig.keys.Key(keys::kDown);
  rig.Run([](Korax& kk) { EditParameterSet(kk); });
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(k.screen.At(col, 1).attr, 0x1F) << col;
    EXPECT_EQ(k.screen.At(col, 2).attr, 0x2F) << col;
  }
  EXPECT_EQ(Row(k.screen, 1, 21, 5), "# 0=7");
  EXPECT_EQ(Cursor(), (Place{25, 2}));
}

// Moving: the page shown, where the cursor lands, and exactly one row lit.
TEST_F(Editor, Moves) {
  const std::string down21(21, 'P');
  const std::string down19(19, 'P');
  const struct {
    std::string keys;
    int page, row;
  } cases[] = {
      {"P", 1, 2},
      {down21, 1, 22},
      {down21 + "P", 2, 1},  // past the last row: the next page, on row 1
      {"Q" + down21 + "P", 3, 1},
      {"QQ" + down19, 3, 20},
      {"QQ" + down19 + "PP", 3, 20},  // the last row of the last page holds
      {"QH", 1, 1},                   // Up on row 1 of page 2: page 1, row 1
      {"H", 1, 1},
      {"PPHP", 1, 3},
      {"PPPPI", 1, 1},  // PgUp on page 1 still goes to row 1
      {"QPPI", 1, 1},
      {"QQQ", 3, 1},
      {"QQPPPQ", 3, 1},  // PgDn on page 3 likewise
  };
  for (const auto& c : cases) {
    Rig r;
    Korax& kk = r.k;
    StartEditor(kk);
    r.keys.Type(c.keys).Type(";");
    EXPECT_EQ(r.Run([](Korax& x) { EditParameterSet(x); }), testing::kReturned);
    EXPECT_EQ(kk.parameter_page, c.page) << c.keys;
    EXPECT_EQ(kk.screen.RowText(1, 21, 4), ParameterLabel(22 * (c.page - 1))) << c.keys;
    EXPECT_EQ(kk.screen.CursorColumn(), 25) << c.keys;
    EXPECT_EQ(kk.screen.CursorRow(), c.row) << c.keys;
    for (int row = 1; row <= 24; ++row) {
      EXPECT_TRUE(RowIs(kk.screen, row, row == c.row ? 0x2F : 0x1F)) << c.keys << " row " << row;
    }
  }
}

TEST_F(Editor, ExtendedKeysMoveLikeTheirCharacters) {
  rig.keys.Key(keys::kPgDn)
      .Key(keys::kDown)
      .Key(keys::kDown)
      .Key(keys::kUp)
      .Key(keys::kPgUp)
      .Key(keys::kPgDn)
      .Key(keys::kDown);
  Edit();
  EXPECT_EQ(k.parameter_page, 2);
  EXPECT_EQ(Cursor(), (Place{25, 2}));
  EXPECT_EQ(LitRows(), std::vector<int>{2});
}

// A new undo copy is taken when a non-empty value is started, so F6 takes back only the value
// being entered.
TEST_F(Editor, UndoPutsBackTheLastValueStarted) {
  rig.keys.Type("PPP9P8").Key(keys::kF6);
  Edit();
  EXPECT_EQ(Value(3), "9");
  EXPECT_EQ(Value(4), "14");
  EXPECT_EQ(Row(k.screen, 4, 21, 5), "# 3=9");
  EXPECT_EQ(Row(k.screen, 5, 21, 6), "# 4=14");
  EXPECT_EQ(Cursor(), (Place{25, 1}));
  EXPECT_EQ(LitRows(), std::vector<int>{1});
}

TEST_F(Editor, UndoBeforeTypingKeepsTheValuesAsRead) {
  const ValueSlots read = k.ParameterTable.values;
  rig.keys.Type("PPPPP@@");
  Edit();
  EXPECT_EQ(k.ParameterTable.values, read);
  EXPECT_EQ(Cursor(), (Place{25, 1}));
  EXPECT_EQ(LitRows(), std::vector<int>{1});
}

// A value typed into an empty slot takes no copy, so F6 also takes back what came before it;
// it restores every page but draws only the current one.
TEST_F(Editor, UndoOnPageTwoRestoresEveryPage) {
  rig.keys.Type("7QQ5I").Key(keys::kF6);
  Edit();
  EXPECT_EQ(Value(0), "250");
  EXPECT_EQ(Value(44), "");
  EXPECT_EQ(k.parameter_page, 2);
  EXPECT_EQ(Row(k.screen, 1, 21, 7), "#22=122");
  EXPECT_EQ(LitRows(), std::vector<int>{1});
}

// The cursor is stored before each key acts, and not at the key that ends the editor.
TEST_F(Editor, SavedCursorIsTakenBeforeTheKeyActs) {
  rig.keys.Type("12P");
  Edit();
  EXPECT_EQ(k.SavedCursor, (WindowPlace{27, 1}));
}

// Where a slot has no room, or a row has no parameter, typing and Backspace change nothing.
TEST_F(Editor, KeysOutsideTheValueFieldChangeNothing) {
  // The place a completed compare leaves: page 3, cursor at column 45 of row 1.
  k.parameter_page = 3;
  ShowParameterPage(k, 3);
  HighlightRow(k, 1);
  k.screen.MoveCursor(45, 1);
  const ValueSlots before = k.ParameterTable.values;
  const TextScreen screen_before = k.screen;
  rig.keys.Type("5\b-\b");
  Edit();
  EXPECT_EQ(k.ParameterTable.values, before);
  EXPECT_TRUE(testing::SameScreen(k.screen, screen_before));
  EXPECT_EQ(Cursor(), (Place{45, 1}));
}

// A compare that cannot open its file leaves the cursor in the middle of the value: typing goes
// on behind it, and the row stays the one lit.
TEST_F(Editor, FailedCompareKeepsTheValueGoing) {
  testing::TempDrive drive(k);
  rig.keys.Type("12>a:none.prm").Enter().Type("3").Key(keys::kDown);
  Edit();
  EXPECT_EQ(Value(0), "123");
  EXPECT_EQ(testing::RowTrimmed(k.screen, 24), "Cannot open the file!");
  EXPECT_TRUE(RowIs(k.screen, 1, 0x1F));
  EXPECT_EQ(LitRows(), std::vector<int>{2});
}

// A completed compare leaves page 3 with no row lit and the cursor at column 45: typing and
// Backspace there do nothing, and the next move lights one row without darkening row 1.
TEST_F(Editor, AfterACompletedCompare) {
  testing::TempDrive drive(k);
  std::string record = "S7\n";
  for (int n = 0; n < 64; ++n) {
    record += "#" + std::string(1, static_cast<char>('0' + n / 10)) +
              static_cast<char>('0' + n % 10) + "=" + (n == 44 ? "99" : Value(n)) + "\n";
  }
  drive.Write("SET.PRM", testing::Dos(record));
  const ValueSlots before = k.ParameterTable.values;
  rig.keys.Type(">a:set.prm").Enter().Type("7").Enter().Enter().Enter();
  rig.keys.Type("5\b").Key(keys::kDown);
  Edit();
  EXPECT_EQ(k.parameter_page, 3);
  EXPECT_EQ(k.ParameterTable.values, before);
  EXPECT_EQ(Row(k.screen, 1, 21, 22), "#44=               99 ");
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(k.screen.At(col, 1).attr, col == 40 || col == 41 ? 0x14 : 0x1F) << col;
  }
  EXPECT_EQ(LitRows(), std::vector<int>{2});
  EXPECT_EQ(Cursor(), (Place{25, 2}));
}

}  // namespace
}  // namespace korax
