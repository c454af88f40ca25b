// F4 in the editor: the saved values of a record that differ from the editor's, in red at
// column 40 of each page.
#include "console/console.hpp"
#include "dialogs/input_line.hpp"
#include "dialogs/prompt_row.hpp"
#include "editor/edit_page.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_set.hpp"
#include "params/parameter_tool.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "records/serial_record.hpp"

namespace korax {

namespace {

constexpr int kSavedValueColumn = 40;
constexpr std::uint8_t kRed = 4;

void ComparePage(Korax& k, ParameterRecordReader& record, int page) {
  k.parameter_page = page;
  ShowParameterPage(k, page);
  k.screen.SetForeground(kRed);
  for (int row = 1; row <= kPageRows; ++row) {
    const int n = ParameterAt(page, row);
    if (n < 0) continue;
    ParameterLine line{};
    int length = 0;
    // A record that ended early reads as empty values from there on.
    record.Next(line, length);
    if (SameValue(k.ParameterTable[static_cast<std::size_t>(n)], line, length)) continue;
    k.screen.MoveCursor(kSavedValueColumn, row);
    for (int i = 0; i < length; ++i) k.screen.WriteChar(line[static_cast<std::size_t>(i)]);
  }
}

void WaitForNextPage(Korax& k) {
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  k.screen.SetAttribute(kPageAttribute);
  k.screen.WriteText("Please press Enter key for next page!");
  while (!KeyWaiting(k)) {
  }
  ReadKey(k);
}

}  // namespace

void CompareWithFile(Korax& k) {
  DosTextReader file;
  if (!OpenParameterRecord(k, file)) return;

  ParameterRecordReader record(file);
  ComparePage(k, record, 1);
  WaitForNextPage(k);
  ComparePage(k, record, 2);
  WaitForNextPage(k);
  ComparePage(k, record, 3);

  k.screen.SetAttribute(kPageAttribute);
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  k.screen.MoveCursor(45, 1);
}

}  // namespace korax
