// Parameter records on disk: reading one body line and a record's body, and the F3 save.
#include "params/parameter_file.hpp"

#include "dialogs/input_line.hpp"
#include "dialogs/prompt_row.hpp"
#include "dialogs/save_dialog.hpp"
#include "params/parameter_set.hpp"
#include "records/dos_name.hpp"
#include "records/serial_record.hpp"

namespace korax {

namespace {

constexpr int kSkippedChars = 4;  // "#nn=", not checked

// Reads the rest of a line after `skipped` of its characters were dropped. A line feed among
// the skipped characters ends the line there: a short line must not swallow the next one.
int ReadRestOfLine(DosTextReader& in, int skipped, ParameterLine& line) {
  int c = 0;
  for (; skipped < kSkippedChars; ++skipped) {
    c = in.Get();
    if (c == kEndOfFile || c == kLf) {
      line[0] = kCr;
      return 0;
    }
  }
  std::size_t length = 0;
  for (c = in.Get(); c != kEndOfFile && c != kLf; c = in.Get()) {
    if (length + 1 < line.size()) line[length++] = static_cast<std::uint8_t>(c);
  }
  line[length] = kCr;
  return static_cast<int>(length);
}

constexpr RecordKind kParameterRecord{"Input filename (.PRM) (default is 'a:veldar.prm'):",
                                      "A:VELDAR.PRM"};

}  // namespace

int ReadParameterLine(DosTextReader& in, ParameterLine& line) {
  return ReadRestOfLine(in, 0, line);
}

bool ParameterRecordReader::Next(ParameterLine& line, int& length) {
  if (!ended_) {
    const int first = in_.Get();
    if (first == kEndOfFile || first == 'S') {
      ended_ = true;
    } else if (first == kLf) {
      line[0] = kCr;  // an empty line: an empty value
      length = 0;
      return true;
    } else {
      length = ReadRestOfLine(in_, 1, line);
      return true;
    }
  }
  line[0] = kCr;
  length = 0;
  return false;
}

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
