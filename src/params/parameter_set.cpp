// The parameter set: names and labels, the three pages, the row highlight and the undo copy.
#include "params/parameter_set.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "records/prompt_row.hpp"

namespace korax {

namespace {

constexpr std::array<std::string_view, kParameterCount> kNames = {
    "resolution",
    "",
    "pole no.",
    "rated current",
    "current limit",
    "",
    "",
    "Max. speed",
    "sensing mode",
    "input mode",
    "",
    "I/O type",
    "initial mode",
    "electric gear(d)",
    "electric gear(n)",
    "electric volum",
    "electric trimmer",
    "position T. const",
    "velocity T. const",
    "accel. Gain",
    "Gain low",
    "KORAX mode",
    "default speed",
    "Jog speed",
    "creep speed",
    "accel. time",
    "jerk time",
    "over travel",
    "In-Position Band",
    "Home position",
    "",
    "thermal T. const",
    "PLL speed",
    "axis name",
    "maintenance code",  // 35 to 63 have none
};

// "# 0=" ... "#63=": the number right-aligned in two characters.
constexpr std::array<std::array<char, 4>, kParameterCount> kLabels = [] {
  std::array<std::array<char, 4>, kParameterCount> labels{};
  for (std::size_t n = 0; n < kParameterCount; ++n) {
    labels[n] = {'#', n < 10 ? ' ' : static_cast<char>('0' + n / 10),
                 static_cast<char>('0' + n % 10), '='};
  }
  return labels;
}();

constexpr int kNameColumn = 2;
constexpr int kLabelColumn = 21;
constexpr std::size_t kRowBytes = 2 * kScreenColumns;

bool ValidParameter(int n) { return n >= 0 && n < static_cast<int>(kParameterCount); }

// Adds `delta` to the attribute of every cell of screen row `row`, through a saved row.
void ShiftRowAttributes(Korax& k, int row, int delta) {
  if (row < 1 || row > kPageRows) return;
  std::array<std::uint8_t, kRowBytes> cells{};
  if (!k.screen.SaveRect(1, row, kScreenColumns, row, cells)) return;
  for (std::size_t i = 1; i < cells.size(); i += 2) {
    cells[i] = static_cast<std::uint8_t>(cells[i] + delta);
  }
  k.screen.RestoreRect(1, row, kScreenColumns, row, cells);
}

void CopyTable(const ParameterTableType& from, ParameterTableType& to) {
  for (std::size_t n = 0; n < kParameterCount; ++n) CopyValueText(from[n], to[n]);
}

}  // namespace

std::string_view ParameterName(int n) {
  return ValidParameter(n) ? kNames[static_cast<std::size_t>(n)] : std::string_view{};
}

std::string_view ParameterLabel(int n) {
  if (!ValidParameter(n)) return {};
  const auto& label = kLabels[static_cast<std::size_t>(n)];
  return {label.data(), label.size()};
}

int PageOfParameter(int n) { return ValidParameter(n) ? n / kPageRows + 1 : 0; }

int RowOfParameter(int n) { return ValidParameter(n) ? n % kPageRows + 1 : 0; }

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
    if (const std::string_view name = ParameterName(n); !name.empty()) {
      s.MoveCursor(kNameColumn, row);
      s.WriteText(name);
    }
    s.MoveCursor(kLabelColumn, row);
    s.WriteText(ParameterLabel(n));
  }
  s.MoveCursor(kValueColumn, 1);
}

void HighlightRow(Korax& k, int row) { ShiftRowAttributes(k, row, 0x10); }

void UnhighlightRow(Korax& k, int row) { ShiftRowAttributes(k, row, -0x10); }

void TakeUndoCopy(Korax& k) {
  CopyTable(k.ParameterTable, k.UndoTable);
  k.undo_cut = k.parameter_cut;
}

void RestoreUndoCopy(Korax& k) {
  CopyTable(k.UndoTable, k.ParameterTable);
  k.parameter_cut = k.undo_cut;
}

void CopyValueText(const ValueText& from, ValueText& to) {
  const std::string_view chars = ValueChars(from);
  std::copy(chars.begin(), chars.end(), to.begin());
  to[chars.size()] = kCr;
}

std::string_view ValueChars(const ValueText& value) {
  // A slot always has room for its CR, so a slot without one counts as its first 11 bytes.
  const auto end = std::find(value.begin(), value.end() - 1, kCr);
  return {reinterpret_cast<const char*>(value.data()),
          static_cast<std::size_t>(end - value.begin())};
}

bool StoreAnswer(const Korax& k, int length, ValueText& slot) {
  const std::size_t kept =
      std::min(static_cast<std::size_t>(std::max(length, 0)), kValueSlotBytes - 1);
  std::copy_n(k.AnswerBuffer.begin(), kept, slot.begin());
  slot[kept] = kCr;
  return length > static_cast<int>(kept);
}

void NoteCutValues(Korax& k, std::span<const bool> cut, std::string_view label) {
  constexpr std::string_view kNote = "Cut to 11 characters, not sent unless retyped:";
  constexpr std::size_t kRoom = kScreenColumns - 1;  // short of the last column
  constexpr std::size_t kMoreRoom = 12;              // " and 64 more"
  const auto total = static_cast<int>(std::count(cut.begin(), cut.end(), true));
  if (total == 0) return;
  std::array<char, kScreenColumns + 1> text{};
  auto append = [&text](std::size_t at, const char* format, auto... values) {
    const int n = std::snprintf(text.data() + at, text.size() - at, format, values...);
    return std::min(at + static_cast<std::size_t>(std::max(n, 0)), text.size() - 1);
  };
  std::size_t length = append(0, "%.*s", static_cast<int>(kNote.size()), kNote.data());
  int named = 0;
  for (std::size_t n = 0; n < cut.size() && named < total; ++n) {
    if (!cut[n]) continue;
    // Every name but the last leaves room to say how many were left unnamed.
    const std::size_t after = named + 1 == total ? 0 : kMoreRoom;
    if (length + 1 + label.size() + 2 + after > kRoom) break;
    length = append(length, " %.*s%02d", static_cast<int>(label.size()), label.data(),
                    static_cast<int>(n));
    ++named;
  }
  if (named < total) length = append(length, " and %d more", total - named);
  PromptRow(k, std::string_view(text.data(), length));
}

void WriteOnCursorRow(Korax& k, std::uint8_t byte) {
  k.screen.SetAttribute(0x2F);
  k.screen.WriteChar(byte);
  k.screen.ClearToEol();
  k.screen.SetAttribute(0x1F);
}

}  // namespace korax
