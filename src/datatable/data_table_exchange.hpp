// Reading the 48 data-table entries from the drive and writing them back.
#pragma once

#include "korax.hpp"

namespace korax {

// Each entry: select it, ask for it, wait without limit for the answer. What was waiting on
// the line before is dropped first. An answer longer than a slot holds is cut to its first 11
// characters and marked cut in the DataTable.
void ReadDataTable(Korax& k);
// Each entry: select it, set it, leaving out the entries still marked cut. No answer is read;
// the commands go out back to back.
void SendDataTable(Korax& k);

}  // namespace korax
