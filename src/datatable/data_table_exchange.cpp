// The data table on the line: "#DTPT=nn" selects an entry, "*DTPT" reads it, "*DTPT=v" sets it.
#include "datatable/data_table_exchange.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "editor/value_text.hpp"
#include "link/drive_exchange.hpp"
#include "link/whole_read.hpp"
#include "link/work_progress.hpp"

namespace korax {

namespace {

// Puts the text into CommandBuffer from index 0; returns the index of its last byte.
int BuildCommand(Korax& k, std::string_view text) {
  const std::size_t n = std::min(text.size(), k.line.CommandBuffer.size());
  std::copy_n(text.begin(), n, k.line.CommandBuffer.begin());
  return static_cast<int>(n) - 1;
}

void SelectEntry(Korax& k, int n) {
  BuildCommand(k, "#DTPT=");
  k.line.CommandBuffer[6] = static_cast<std::uint8_t>('0' + n / 10);
  k.line.CommandBuffer[7] = static_cast<std::uint8_t>('0' + n % 10);
  k.line.CommandBuffer[8] = kCr;
  SendCommand(k.line, 8);
}

}  // namespace

void ReadDataTable(Korax& k) {
  WorkProgress progress(k.line, Work::kReadingTable, kDataTableEntries);
  WholeRead read(k.line);
  int length = 0;
  for (int n = 0; n < static_cast<int>(kDataTableEntries); ++n) {
    progress.Done(static_cast<std::uint32_t>(n));
    read.Asking(n);
    SelectEntry(k, n);
    SendCommand(k.line, BuildCommand(k, "*DTPT\r"));
    length = ReceiveAnswerUntimed(k.line);
    const auto entry = static_cast<std::size_t>(n);
    k.cut.data[entry] = StoreAnswer(k, length, k.DataTable[entry]);
  }
  read.Done(length);
  // Out of step, any value may be another entry's: none goes back unless typed anew.
  if (k.line.step.fault != StepFault::kNone) k.cut.data.fill(true);
}

void SendDataTable(Korax& k) {
  WorkProgress progress(k.line, Work::kSendingTable, kDataTableEntries);
  for (int n = 0; n < static_cast<int>(kDataTableEntries); ++n) {
    progress.Done(static_cast<std::uint32_t>(n));
    // An entry cut on reading is not the drive's value: neither selected nor written.
    if (k.cut.data[static_cast<std::size_t>(n)]) continue;
    SelectEntry(k, n);
    // "*DTPT=", the value's characters (11 at most) and the CR, sent as one line.
    std::array<std::uint8_t, 6 + kValueSlotBytes> line{'*', 'D', 'T', 'P', 'T', '='};
    std::size_t length = 6;
    for (char c : ValueChars(k.DataTable[static_cast<std::size_t>(n)])) {
      line[length++] = static_cast<std::uint8_t>(c);
    }
    line[length++] = kCr;
    SendLine(k.line, std::span(line).first(length));
  }
}

}  // namespace korax
