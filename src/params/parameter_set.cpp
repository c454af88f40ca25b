// The parameter set: names and labels, the three pages and the undo copy.
#include "params/parameter_set.hpp"

#include <array>

#include "values/value_text.hpp"

namespace korax {

namespace {

// "# 0=" ... "#63=": the number right-aligned in two characters.
constexpr std::array<std::array<char, 4>, kParameterCount> kLabels = [] {
  std::array<std::array<char, 4>, kParameterCount> labels{};
  for (std::size_t n = 0; n < kParameterCount; ++n) {
    // 7 gives "# 7=" and 42 gives "#42=". There is no zero byte behind the '=', so a label is
    // passed on with its length.
    labels[n] = {'#', n < 10 ? ' ' : static_cast<char>('0' + n / 10),
                 static_cast<char>('0' + n % 10), '='};
  }
  return labels;
}();

// A name has columns 2 to 20 before it runs into the label; the label's four characters fill 21 to
// 24, right up to kValueColumn.
constexpr int kNameColumn = 2;
constexpr int kLabelColumn = 21;

// Checked before a number is cast to an index, since a negative one would turn into a huge
// std::size_t.
bool ValidParameter(int n) { return n >= 0 && n < static_cast<int>(kParameterCount); }

// The values, each up to its CR, and their marks.
void CopyTable(const ValueTable& from, ValueTable& to) {
  for (std::size_t n = 0; n < kParameterCount; ++n) CopyValueText(from[n], to[n]);
  to.cut = from.cut;
}

}  // namespace

std::string_view ParameterLabel(int n) {
  if (!ValidParameter(n)) return {};
  const auto& label = kLabels[static_cast<std::size_t>(n)];
  return {label.data(), label.size()};
}

// With 22 rows to a page, parameter 63 is on page 63 / 22 + 1 = 3, in row 63 % 22 + 1 = 20.
int PageOfParameter(int n) { return ValidParameter(n) ? n / kPageRows + 1 : 0; }

int RowOfParameter(int n) { return ValidParameter(n) ? n % kPageRows + 1 : 0; }

// The inverse of PageOfParameter and RowOfParameter: page 3, row 20 gives 44 + 20 - 1 = 63, while
// row 21 gives 64 and so -1.
int ParameterAt(int page, int row) {
  if (page < 1 || page > kParameterPages || row < 1 || row > kPageRows) return -1;
  const int n = kPageRows * (page - 1) + row - 1;
  return ValidParameter(n) ? n : -1;
}

void ShowParameterPage(Korax& k, int page) {
  if (page < 1 || page > kParameterPages) return;
  TextScreen& s = k.screen;
  for (int row = 1; row <= kPageRows; ++row) {
    const int n = ParameterAt(page, row);
    if (n < 0) break;
    s.MoveCursor(1, row);
    s.ClearToEol();
    s.MoveCursor(kValueColumn, row);
    for (std::uint8_t c : ValueChars(k.ParameterTable[static_cast<std::size_t>(n)])) {
      s.WriteChar(c);
    }
  }
  if (page == kParameterPages) {
    // The last page's spare rows (21, 22) must not keep an older page's text.
    for (int row = RowOfParameter(static_cast<int>(kParameterCount) - 1) + 1; row <= kPageRows;
         ++row) {
      s.MoveCursor(1, row);
      s.ClearToEol();
    }
  }
  for (int row = 1; row <= kPageRows; ++row) {
    const int n = ParameterAt(page, row);
    if (n < 0) break;
    if (const std::string_view name = ValueName(k.ParameterTable.kind, n); !name.empty()) {
      s.MoveCursor(kNameColumn, row);
      s.WriteText(name);
    }
    s.MoveCursor(kLabelColumn, row);
    s.WriteText(ParameterLabel(n));
  }
  s.MoveCursor(kValueColumn, 1);
}

void TakeUndoCopy(Korax& k) { CopyTable(k.ParameterTable, k.UndoTable); }

void RestoreUndoCopy(Korax& k) { CopyTable(k.UndoTable, k.ParameterTable); }

}  // namespace korax
