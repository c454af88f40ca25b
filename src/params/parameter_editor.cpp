// The parameter editor's key loop: typing and Backspace in the value column, moving between
// rows and pages, undo, and the save, compare and print of the file functions.
#include <array>

#include "console/console.hpp"
#include "editor/edit_page.hpp"
#include "params/parameter_set.hpp"
#include "params/parameter_tool.hpp"

namespace korax {

namespace {

constexpr std::uint8_t kBell = 7;
// A slot holds 11 characters and its CR: the last character goes in at column 35, and
// Backspace can take one back from as far right as column 37.
constexpr int kLastTypingColumn = kValueColumn + static_cast<int>(kValueSlotBytes) - 2;
constexpr int kLastBackspaceColumn = kValueColumn + static_cast<int>(kValueSlotBytes);

struct Editor {
  Korax& k;
  int lit_row;  // the highlighted row, 0 when none is (after a completed compare)
};

using Action = void (*)(Editor&, std::uint8_t key);

int CursorColumn(const Editor& e) { return e.k.screen.CursorColumn(); }
int CursorRow(const Editor& e) { return e.k.screen.CursorRow(); }
int& Page(Editor& e) { return e.k.parameter_page; }

// The lowest row Down reaches: the row of the page's last parameter (22, 22 and 20).
int LowestRow(int page) {
  int row = kPageRows;
  while (row > 1 && ParameterAt(page, row) < 0) --row;
  return row;
}

// The slot of the cursor row, or nullptr where the row holds no parameter.
ValueText* CursorSlot(Editor& e) {
  const int n = ParameterAt(Page(e), CursorRow(e));
  return n < 0 ? nullptr : &e.k.ParameterTable[static_cast<std::size_t>(n)];
}

// A key that has no room to act does nothing but sound the bell.
void Refuse(Editor& e) { e.k.screen.WriteChar(kBell); }

void Unlight(Editor& e) {
  if (e.lit_row != 0) UnhighlightRow(e.k, e.lit_row);
  e.lit_row = 0;
}

void LightCursorRow(Editor& e) {
  e.lit_row = CursorRow(e);
  HighlightRow(e.k, e.lit_row);
}

void DrawPage(Editor& e, int page) {
  Page(e) = page;
  ShowParameterPage(e.k, page);
  e.lit_row = 0;  // drawing a page clears every row
}

void Type(Editor& e, std::uint8_t c) {
  const int x = CursorColumn(e);
  const int n = ParameterAt(Page(e), CursorRow(e));
  if (n < 0 || x < kValueColumn || x > kLastTypingColumn) return Refuse(e);
  WriteOnCursorRow(e.k, c);
  ValueText& slot = e.k.ParameterTable[static_cast<std::size_t>(n)];
  if (x == kValueColumn && slot[0] != kCr) TakeUndoCopy(e.k);
  const auto at = static_cast<std::size_t>(x - kValueColumn);
  slot[at] = c;
  slot[at + 1] = kCr;
  e.k.ParameterTable.cut[static_cast<std::size_t>(n)] = false;  // typed anew: the user's value now
}

void Backspace(Editor& e, std::uint8_t) {
  const int x = CursorColumn(e);
  if (x == kValueColumn) return;
  ValueText* slot = CursorSlot(e);
  if (slot == nullptr || x < kValueColumn || x > kLastBackspaceColumn) return Refuse(e);
  WriteOnCursorRow(e.k, kBackspace);
  (*slot)[static_cast<std::size_t>(x - kValueColumn - 1)] = kCr;
}

// The file functions end with the cursor where it stood; the editor keeps its own colours.
void BackToSavedCursor(Editor& e) {
  e.k.screen.SetAttribute(kPageAttribute);
  e.k.screen.MoveCursor(e.k.SavedCursor);
}

void Save(Editor& e, std::uint8_t) {
  SaveParameterSet(e.k);
  BackToSavedCursor(e);
}

void Print(Editor& e, std::uint8_t) {
  PrintParameterSet(e.k);
  BackToSavedCursor(e);
}

void Compare(Editor& e, std::uint8_t) {
  CompareWithFile(e.k);
  e.k.screen.SetAttribute(kPageAttribute);
  // A completed compare has drawn page 3 with no row highlighted and moved the cursor off the
  // value column; one that ended early left everything where it was.
  const WindowPlace now = e.k.screen.Cursor();
  if (now != e.k.SavedCursor) e.lit_row = 0;
}

void Undo(Editor& e, std::uint8_t) {
  RestoreUndoCopy(e.k);
  DrawPage(e, Page(e));
  LightCursorRow(e);
}

void Up(Editor& e, std::uint8_t) {
  const int y = CursorRow(e);
  Unlight(e);
  if (y > 1) {
    e.k.screen.MoveCursor(kValueColumn, y - 1);
  } else if (Page(e) > 1) {
    DrawPage(e, Page(e) - 1);
  }
  LightCursorRow(e);
}

void Down(Editor& e, std::uint8_t) {
  const int y = CursorRow(e);
  Unlight(e);
  if (y < LowestRow(Page(e))) {
    e.k.screen.MoveCursor(kValueColumn, y + 1);
  } else if (Page(e) < kParameterPages) {
    DrawPage(e, Page(e) + 1);
  }
  LightCursorRow(e);
}

void PgUp(Editor& e, std::uint8_t) {
  Unlight(e);
  if (Page(e) > 1) DrawPage(e, Page(e) - 1);
  e.k.screen.MoveCursor(kValueColumn, 1);
  LightCursorRow(e);
}

void PgDn(Editor& e, std::uint8_t) {
  Unlight(e);
  if (Page(e) < kParameterPages) DrawPage(e, Page(e) + 1);
  e.k.screen.MoveCursor(kValueColumn, 1);
  LightCursorRow(e);
}

// Single key bytes: the 0 ahead of an extended key is not in the table, so its scan code acts
// as the character with that code ('=' is F3, 'H' is Up, Alt+X types '-').
constexpr std::array<Action, 256> kKeyTable = [] {
  std::array<Action, 256> table{};
  table[kBackspace] = Backspace;
  table['+'] = Type;
  table['-'] = Type;
  for (std::uint8_t c = '0'; c <= '9'; ++c) table[c] = Type;
  table['='] = Save;     // F3
  table['>'] = Compare;  // F4
  table['?'] = Print;    // F5
  table['@'] = Undo;     // F6
  table['H'] = Up;
  table['I'] = PgUp;
  table['P'] = Down;
  table['Q'] = PgDn;
  return table;
}();

}  // namespace

std::uint8_t EditParameterSet(Korax& k) {
  Editor e{k, k.screen.CursorRow()};
  for (;;) {
    const std::uint8_t key = ReadKey(k);
    if (key == kEditorExitKey || key == kEditorSendKey) return key;
    k.SavedCursor = k.screen.Cursor();
    if (const Action action = kKeyTable[key]; action != nullptr) action(e, key);
  }
}

}  // namespace korax
