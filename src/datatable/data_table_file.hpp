// Saving the data table as a serial-numbered record of a data-table file (.DTL).
#pragma once

#include "korax.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

// The 96 body lines: "#DTPT=nn" and "*DTPT=" with the entry's characters, for 0 to 47.
void WriteDataTableBody(Korax& k, DosTextWriter& out);
// F3 in the editor: the dialog on row 24, append or replace; cursor back at SavedCursor.
void SaveDataTable(Korax& k);

}  // namespace korax
