// Parameter files in the dialogs: the reading dialogs' first steps, and the F3 save of the
// editor's set.
#pragma once

#include "korax.hpp"
#include "params/parameter_lines.hpp"
#include "records/dos_text_file.hpp"
#include "records/file_name_rules.hpp"

namespace korax {

// The reading dialogs' first step on row 24: "Input filename:", then the name must carry the
// .PRM extension (none is added) and open; otherwise "Cannot open the file!" and false.
bool OpenParameterFile(Korax& k, FileName& name, DosTextReader& file);
// The same, then "Input serial number:" and the lookup: true with the read position at the
// record's first body line, or "Cannot find this number!" and false.
bool OpenParameterRecord(Korax& k, DosTextReader& file);

// F3 in the editor: the save dialog on row 24 for "A:VELDAR.PRM" style files.
void SaveParameterSet(Korax& k);

}  // namespace korax
