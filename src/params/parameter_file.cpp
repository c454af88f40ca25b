// Parameter files in the dialogs: the reading dialogs' first steps, and the F3 save.
#include "params/parameter_file.hpp"

#include "dialogs/input_line.hpp"
#include "dialogs/prompt_row.hpp"
#include "dialogs/save_dialog.hpp"
#include "params/parameter_set.hpp"
#include "records/dos_name.hpp"
#include "records/serial_record.hpp"

namespace korax {

namespace {

constexpr RecordKind kParameterRecord{"Input filename (.PRM) (default is 'a:veldar.prm'):",
                                      "A:VELDAR.PRM"};

}  // namespace

void SaveParameterSet(Korax& k) { SaveRecord(k, kParameterRecord, k.ParameterTable); }

bool OpenParameterFile(Korax& k, FileName& name, DosTextReader& file) {
  PromptRow(k, "Input filename:");
  const int count = InputLine(k, name);
  if (!HasExtension(name, count, "PRM") || !file.Open(k.disk, DosPath(k.disk, name.data()))) {
    FailOnPromptRow(k, "Cannot open the file!");
    return false;
  }
  return true;
}

bool OpenParameterRecord(Korax& k, DosTextReader& file) {
  FileName name{};
  if (!OpenParameterFile(k, name, file)) return false;
  PromptRow(k, "Input serial number:");
  SerialKey key;
  InputSerialKey(k, key);
  if (!FindSerialRecord(file, key)) {
    FailOnPromptRow(k, "Cannot find this number!");
    return false;
  }
  return true;
}

}  // namespace korax
