// The data-table record: its body lines and the save through the shared record dialog.
#include "datatable/data_table_file.hpp"

#include "editor/cut_note.hpp"
#include "editor/value_text.hpp"
#include "records/record_save.hpp"

namespace korax {

namespace {

// The record holds what the screen shows; entries cut on reading are named in front of the
// report, as after reading.
std::string_view SavedCut(const Korax& k, std::size_t room, std::span<char> text) {
  return SavedHeldText(k, k.cut.data, "#DTPT=", room, text);
}

constexpr RecordKind kDataTableRecord{"Input filename (.DTL) (default is 'a:veldar.dtl'):",
                                      "A:VELDAR.DTL", "DTL", &WriteDataTableBody, &SavedCut};

}  // namespace

void WriteDataTableBody(Korax& k, DosTextWriter& out) {
  for (std::size_t n = 0; n < kDataTableEntries; ++n) {
    out.Write("#DTPT=");
    out.Put(static_cast<std::uint8_t>('0' + n / 10));
    out.Put(static_cast<std::uint8_t>('0' + n % 10));
    out.Put(kLf);
    out.Write("*DTPT=");
    out.Write(ValueChars(k.DataTable[n]));
    out.Put(kLf);
  }
}

void SaveDataTable(Korax& k) { SaveRecord(k, kDataTableRecord); }

}  // namespace korax
