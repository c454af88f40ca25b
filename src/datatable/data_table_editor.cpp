// The data table editor's start, key loop and leaving: typing and Backspace at the value
// column, moving between rows and pages, send and save.
#include "datatable/data_table_editor.hpp"

#include <array>
#include <string_view>

#include "console/console.hpp"
#include "console/screen_loan.hpp"
#include "datatable/data_table_exchange.hpp"
#include "datatable/data_table_file.hpp"
#include "datatable/data_table_page.hpp"
#include "editor/edit_page.hpp"
#include "link/port.hpp"

namespace korax {

namespace {

// Key bytes compared without their 0 prefix: ';' '<' '=' 'H' 'I' 'P' 'Q' act as the keys.
constexpr std::uint8_t kExitKey = 59;  // F1
constexpr std::uint8_t kSendKey = 60;  // F2
constexpr std::uint8_t kSaveKey = 61;  // F3
constexpr std::uint8_t kUpKey = 72;
constexpr std::uint8_t kPgUpKey = 73;
constexpr std::uint8_t kDownKey = 80;
constexpr std::uint8_t kPgDnKey = 81;

constexpr std::array<std::string_view, 3> kLegend = {" F1:Exit  ", "F2:Send  ", "F3:Save  "};
constexpr std::uint8_t kBell = 7;
// An entry holds 11 characters and its CR: the 11th goes in at column 22, so a key typed at
// column 23 has no room and is refused.
constexpr int kLastTypingColumn = kDataValueColumn + static_cast<int>(kValueSlotBytes) - 2;

using Action = void (*)(Korax& k, std::uint8_t key);

int CursorColumn(const Korax& k) { return k.screen.CursorColumn(); }
int CursorRow(const Korax& k) { return k.screen.CursorRow(); }

// The entry of the cursor row, or nullptr where the row holds none.
ValueText* CursorEntry(Korax& k) {
  const int n = DataEntryAt(k.data_page, CursorRow(k));
  return n < 0 ? nullptr : &k.DataTable[static_cast<std::size_t>(n)];
}

void DrawPage(Korax& k, int page) {
  k.data_page = page;
  ShowDataPage(k, page);
}

void Ignore(Korax&, std::uint8_t) {}

void Type(Korax& k, std::uint8_t c) {
  const int x = CursorColumn(k);
  const int n = DataEntryAt(k.data_page, CursorRow(k));
  if (n < 0 || x < kDataValueColumn || x > kLastTypingColumn) {
    k.screen.WriteChar(kBell);  // a full value takes no more characters
    return;
  }
  WriteOnCursorRow(k, c);
  ValueText& entry = k.DataTable[static_cast<std::size_t>(n)];
  const auto at = static_cast<std::size_t>(x - kDataValueColumn);
  entry[at] = c;
  entry[at + 1] = kCr;
  k.DataTable.cut[static_cast<std::size_t>(n)] = false;  // typed anew: the user's value now
}

void Backspace(Korax& k, std::uint8_t) {
  const int x = CursorColumn(k);
  ValueText* entry = CursorEntry(k);
  if (entry == nullptr || x <= kDataValueColumn) return;
  const auto at = static_cast<std::size_t>(x - kDataValueColumn - 1);
  if (at >= entry->size()) return;
  WriteOnCursorRow(k, kBackspace);
  (*entry)[at] = kCr;
}

void Save(Korax& k, std::uint8_t) {
  SaveDataTable(k);
  k.screen.SetAttribute(kPageAttribute);
}

void Up(Korax& k, std::uint8_t) {
  UnhighlightRow(k, CursorRow(k));
  if (CursorRow(k) > 1) {
    k.screen.MoveCursor(kDataValueColumn, CursorRow(k) - 1);
  } else if (k.data_page > 1) {
    DrawPage(k, k.data_page - 1);
  }
  HighlightRow(k, CursorRow(k));
}

void Down(Korax& k, std::uint8_t) {
  UnhighlightRow(k, CursorRow(k));
  if (CursorRow(k) < LowestDataRow(k.data_page)) {
    k.screen.MoveCursor(kDataValueColumn, CursorRow(k) + 1);
  } else if (k.data_page < kDataPages) {
    DrawPage(k, k.data_page + 1);
  }
  HighlightRow(k, CursorRow(k));
}

void PageUp(Korax& k, std::uint8_t) {
  UnhighlightRow(k, CursorRow(k));
  if (k.data_page > 1) DrawPage(k, k.data_page - 1);
  k.screen.MoveCursor(kDataValueColumn, 1);
  HighlightRow(k, 1);
}

void PageDown(Korax& k, std::uint8_t) {
  UnhighlightRow(k, CursorRow(k));
  if (k.data_page < kDataPages) DrawPage(k, k.data_page + 1);
  k.screen.MoveCursor(kDataValueColumn, 1);
  HighlightRow(k, 1);
}

constexpr std::array<Action, 256> MakeKeyTable() {
  std::array<Action, 256> table{};
  for (Action& a : table) a = &Ignore;
  table[kBackspace] = &Backspace;
  table['+'] = &Type;
  table['-'] = &Type;
  for (std::uint8_t c = '0'; c <= '9'; ++c) table[c] = &Type;
  table[kSaveKey] = &Save;
  table[kUpKey] = &Up;
  table[kDownKey] = &Down;
  table[kPgUpKey] = &PageUp;
  table[kPgDnKey] = &PageDown;
  return table;
}

constexpr std::array<Action, 256> kKeyTable = MakeKeyTable();

void DrawFrame(Korax& k) {
  k.screen.SetWindow(1, 1, kScreenColumns, kScreenRows);
  ShowLegendPage(k, kLegend);
}

void KeyLoop(Korax& k) {
  for (;;) {
    const std::uint8_t key = ReadKey(k);
    if (key == kExitKey) return;
    if (key == kSendKey) {
      const std::uint32_t losses = LineLosses(k.line);
      SendDataTable(k);
      if (LineLostSince(k.line, losses))
        k.messages.line_loss = "Line lost: data table not sent whole!";
      return;
    }
    k.SavedCursor = k.screen.Cursor();
    kKeyTable[key](k, key);
  }
}

}  // namespace

void RunDataTableEditor(Korax& k) {
  const ScreenLoan loan(k, CursorBack::kToCommandLine);
  DrawFrame(k);
  k.screen.MoveCursor(kDataValueColumn, 1);
  ReadDataTable(k);
  DrawPage(k, 1);
  HighlightRow(k, 1);
  NoteHeldValues(k, k.DataTable);
  k.screen.MoveCursor(kDataValueColumn, 1);

  KeyLoop(k);
  k.line.CommandBuffer[0] = kCr;
}

}  // namespace korax
