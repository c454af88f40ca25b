// Record mode: the body of one serial-numbered record of a parameter file, up to the next
// header line, sent line by line without looking at anything the drive says.
#include "dialogs/input_line.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "link/work_progress.hpp"
#include "records/dos_name.hpp"
#include "records/dos_text_file.hpp"
#include "records/serial_record.hpp"
#include "transfer/file_lines.hpp"
#include "transfer/transfer_modes.hpp"

namespace korax {

bool SendRecordBody(Korax& k, std::string_view name) {
  TextScreen& s = k.screen;
  s.SetForeground(kTransferRed);
  DosTextReader file(k.disk, DosPath(k.disk, name));
  if (!file.IsOpen()) {
    ShowTransferMessage(k, "Cannot open the file!");
    return false;
  }
  s.MoveCursor(kTransferColumn, kTransferPromptRow);
  s.ClearToEol();
  s.WriteText("Input serial number:");
  s.SetForeground(kTransferBlue);
  SerialKey key;
  InputSerialKey(k, key);
  if (!FindSerialRecord(file, key)) {
    ShowTransferMessage(k, "Cannot find this number!");
    return false;
  }
  if (!SendRecordLines(k.line, file)) {
    ShowTransferMessage(k, "Line lost: file not sent whole!");
    return false;
  }
  return true;
}

bool SendRecordLines(DriveLine& line, DosTextReader& file) {
  // The body ends at the next record's header line.
  const std::uint32_t losses = LineLosses(line);
  RecordBody body(file);
  WorkProgress progress(line, Work::kSendingRecord, 0);
  std::uint32_t lines = 0;
  SendAsLines(line, body, [&](std::uint8_t byte) {
    PollKeys(line);
    SendByte(line, byte);
    if (byte == kCr) progress.Done(++lines);
    return true;
  });
  return !LineLostSince(line, losses);
}

}  // namespace korax
