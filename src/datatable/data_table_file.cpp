// The data table's save through the shared record dialog.
#include "datatable/data_table_file.hpp"

#include "dialogs/save_dialog.hpp"

namespace korax {

namespace {

constexpr RecordKind kDataTableRecord{"Input filename (.DTL) (default is 'a:veldar.dtl'):",
                                      "A:VELDAR.DTL"};

}  // namespace

void SaveDataTable(Korax& k) { SaveRecord(k, kDataTableRecord, k.DataTable); }

}  // namespace korax
