// The data table's pages and labels.
#include "datatable/data_table_page.hpp"

#include <array>

#include "values/value_text.hpp"

namespace korax {

namespace {

constexpr int kEntries = static_cast<int>(kDataTableEntries);
constexpr std::size_t kLabelChars = 10;

using Label = std::array<char, kLabelChars>;

// The fixed indexes 6 to 9 rely on the head being six characters and on entry numbers of at most
// two digits; entry 47 gives "#DTPT[47]=".
constexpr std::array<Label, kDataTableEntries> MakeLabels() {
  std::array<Label, kDataTableEntries> labels{};
  for (int n = 0; n < kEntries; ++n) {
    Label& l = labels[static_cast<std::size_t>(n)];
    constexpr std::string_view kHead = "#DTPT[";
    for (std::size_t i = 0; i < kHead.size(); ++i) l[i] = kHead[i];
    l[6] = n < 10 ? ' ' : static_cast<char>('0' + n / 10);
    l[7] = static_cast<char>('0' + n % 10);
    l[8] = ']';
    l[9] = '=';
  }
  return labels;
}

constexpr std::array<Label, kDataTableEntries> kLabels = MakeLabels();

}  // namespace

// Pages and rows count from 1, entries from 0: page 2 row 1 is 22 * 1 + 1 - 1 = 22, page 3 row 4
// is 47, and row 5 would be 48, so -1.
int DataEntryAt(int page, int row) {
  if (page < 1 || page > kDataPages || row < 1 || row > kDataPageRows) return -1;
  const int n = kDataPageRows * (page - 1) + row - 1;
  return n < kEntries ? n : -1;
}

// Walks up from the bottom row to the first one holding an entry; a page out of range ends at 1.
int LowestDataRow(int page) {
  int row = kDataPageRows;
  while (row > 1 && DataEntryAt(page, row) < 0) --row;
  return row;
}

// The view points into the static label table, so it stays valid, but no NUL follows its
// characters.
std::string_view DataLabel(int entry) {
  if (entry < 0 || entry >= kEntries) return {};
  const Label& l = kLabels[static_cast<std::size_t>(entry)];
  return {l.data(), l.size()};
}

void ShowDataPage(Korax& k, int page) {
  if (page < 1 || page > kDataPages) return;
  TextScreen& s = k.screen;
  s.SetAttribute(kPageAttribute);
  const int last_row = LowestDataRow(page);
  for (int row = 1; row <= last_row; ++row) {
    s.MoveCursor(1, row);
    s.ClearToEol();
    s.MoveCursor(kDataValueColumn, row);
    // Never -1 here, since every row down to last_row holds an entry; the index below depends on
    // that.
    const int n = DataEntryAt(page, row);
    for (char c : ValueChars(k.DataTable[static_cast<std::size_t>(n)])) {
      s.WriteChar(static_cast<std::uint8_t>(c));
    }
  }
  // Rows without an entry must not keep an older page's text.
  for (int row = last_row + 1; row <= kDataPageRows; ++row) {
    s.MoveCursor(1, row);
    s.ClearToEol();
  }
  // Labels come after the clearing above, which starts at column 1 and would wipe them.
  for (int row = 1; row <= last_row; ++row) {
    s.MoveCursor(kDataLabelColumn, row);
    s.WriteText(DataLabel(DataEntryAt(page, row)));
  }
  // Up and Down highlight whichever row the cursor is on after a page change, so this makes it row
  // 1.
  s.MoveCursor(kDataValueColumn, 1);
}

}  // namespace korax
