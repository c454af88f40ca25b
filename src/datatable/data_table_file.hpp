// Saving the data table as a serial-numbered record of a data-table file (.DTL).
#pragma once

#include "korax.hpp"

namespace korax {

// F3 in the editor: the dialog on row 24, append or replace; cursor back at SavedCursor.
void SaveDataTable(Korax& k);

}  // namespace korax
