// The data table on the line, as the tool reads and sends it.
#include "datatable/data_table_exchange.hpp"

#include "values/value_exchange.hpp"

namespace korax {

void ReadDataTable(Korax& k) { ReadValues(k.line, k.DataTable); }

void SendDataTable(Korax& k) { SendValues(k.line, k.DataTable); }

}  // namespace korax
