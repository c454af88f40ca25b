// Disk mode of the parameter tool: looking at saved records and printing a range of them.
#pragma once

#include "korax.hpp"

namespace korax {

void RunDiskMode(Korax& k);
// F2: a record's values into ParameterTable, shown page by page.
void LookAtRecord(Korax& k);
// F3: the records from a start to an end serial number on the printer.
void PrintRecordRange(Korax& k);

}  // namespace korax
