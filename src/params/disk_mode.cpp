// Disk mode: saved parameter records looked at page by page, and ranges of them printed,
// without a drive.
#include "params/disk_mode.hpp"

#include <array>

#include "console/console.hpp"
#include "dialogs/input_line.hpp"
#include "dialogs/printer_job.hpp"
#include "dialogs/prompt_row.hpp"
#include "editor/edit_page.hpp"
#include "params/parameter_file.hpp"
#include "params/parameter_set.hpp"
#include "params/parameter_tool.hpp"
#include "records/dos_name.hpp"
#include "records/file_name_rules.hpp"
#include "records/serial_record.hpp"

namespace korax {

namespace {

constexpr std::array<std::string_view, 3> kLegend = {" F1:Exit  ", "F2:Look  ", "F3:Print "};
constexpr std::size_t kPrintTextBytes = 50;  // 49 typed characters and a zero byte
constexpr std::string_view kCannotOpen = "Cannot open the file!";
constexpr std::string_view kCannotFindRange = "Can't find this number !";

void WaitForKey(Korax& k) {
  while (!KeyWaiting(k)) {
  }
  ReadKey(k);
}

// Copies a record's body to the printer up to the next header line (true: its S has been
// read) or the end of the file.
bool CopyBody(DosTextReader& file, DosTextWriter& out, bool at_line_start) {
  RecordBody body(file, at_line_start);
  for (int c = body.Get(); c != kEndOfFile; c = body.Get()) out.Put(static_cast<std::uint8_t>(c));
  return body.at_header();
}

// A further record's header line as it stands in the file. A candidate cut short by its
// length limit is followed by the rest of its line, which the body copy prints, so the line
// is printed whole and once.
void WriteHeaderAsRead(const HeaderCandidate& header, DosTextWriter& out) {
  for (int i = 0; i < header.length; ++i) {
    out.Put(static_cast<std::uint8_t>(header.text[static_cast<std::size_t>(i)]));
  }
  if (header.at_end) out.Put(kLf);
}

}  // namespace

void LookAtRecord(Korax& k) {
  DosTextReader file;
  if (!OpenParameterRecord(k, file)) return;
  // A record that ends early leaves the rest of the values empty; a value longer than a slot
  // keeps its first 11 characters.
  ParameterRecordReader record(file);
  for (ValueText& slot : k.ParameterTable) {
    ParameterLine line{};
    int length = 0;
    record.Next(line, length);
    const std::size_t kept = std::min(static_cast<std::size_t>(length), slot.size() - 1);
    std::copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(kept), slot.begin());
    slot[kept] = kCr;
  }
  file.Close();

  for (int page = 1; page < kParameterPages; ++page) {
    ShowParameterPage(k, page);
    PromptRow(k, "Please press Enter key to see next page!");
    WaitForKey(k);
  }
  ShowParameterPage(k, kParameterPages);
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  k.screen.MoveCursor(5, 1);
}

void PrintRecordRange(Korax& k) {
  FileName name{};
  DosTextReader file;
  if (!OpenParameterFile(k, name, file)) return;
  PromptRow(k, "Input start serial number:");
  SerialKey start;
  InputSerialKey(k, start);
  if (!FindSerialRecord(file, start)) {
    FailOnPromptRow(k, kCannotFindRange);
    return;
  }
  PromptRow(k, "Input end serial number:");
  SerialKey end;
  InputSerialKey(k, end);
  const bool single = KeysEqual(start, end);
  // Searched from behind the start record's header: the end must come after the start.
  if (!single && !FindSerialRecord(file, end)) {
    FailOnPromptRow(k, kCannotFindRange);
    return;
  }
  file.Close();
  if (!file.Open(k.disk, DosPath(k.disk, name.data())) || !FindSerialRecord(file, start)) {
    FailOnPromptRow(k, kCannotOpen);  // the file changed under us
    return;
  }

  PromptRow(k, "Make printer ready & press any key");
  ReadKey(k);
  PromptRow(k, "Input something if you like:");
  std::array<char, kPrintTextBytes> text{};
  InputLine(k, text);

  PrinterJob job(k);
  if (!job.Open()) {
    FailOnPromptRow(k, kCannotOpenPrinter);
    return;
  }
  DosTextWriter& out = job.out();
  out.Write(start.View());
  out.Write(text.data());
  out.Put(kLf);
  bool more = CopyBody(file, out, true);
  if (!single) {
    while (more) {
      const HeaderCandidate header = MatchSerialHere(file, 'S', end);
      const bool last = header.matched;
      out.Put(kFormFeed);
      WriteHeaderAsRead(header, out);
      more = CopyBody(file, out, header.has_lf);
      if (last) break;
    }
  }
  file.Close();
  const bool printed = job.Finish();
  if (!printed) {
    FailOnPromptRow(k, kCannotOpenPrinter);
    return;
  }
  k.screen.MoveCursor(1, kPromptRow);
  k.screen.ClearToEol();
  RestoreSavedCursor(k);
}

void RunDiskMode(Korax& k) {
  ShowLegendPage(k, kLegend);
  for (;;) {
    const std::uint8_t key = ReadKey(k);
    if (key == 59) return;
    if (key == 60) LookAtRecord(k);
    if (key == 61) PrintRecordRange(k);
  }
}

}  // namespace korax
