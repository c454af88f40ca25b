// The F6 dialog: the file name on row 12, the choice of mode, and the way back to the
// terminal loop.
#include "transfer/file_transfer.hpp"

#include "console/screen_loan.hpp"
#include "dialogs/input_line.hpp"
#include "link/port.hpp"
#include "records/file_name_rules.hpp"
#include "transfer/transfer_modes.hpp"

namespace korax {

namespace {

void ReturnToTerminal(Korax& k) {
  k.screen.MoveCursor(kCommandLine);
  k.line.CommandBuffer[0] = kCr;
}

}  // namespace

void ShowTransferMessage(Korax& k, std::string_view message) {
  k.screen.SetForeground(kTransferRed);
  k.screen.MoveCursor(kTransferColumn, kTransferMessageRow);
  k.screen.WriteText(message);
  k.screen.SetForeground(kTransferBlue);
}

void CopyFileToDrive(Korax& k) {
  TextScreen& s = k.screen;
  s.SetForeground(kTransferRed);
  s.MoveCursor(kTransferColumn, kTransferMessageRow);
  s.ClearToEol();
  s.MoveCursor(kTransferColumn, kTransferPromptRow);
  s.ClearToEol();
  s.WriteText("Input filename:");
  s.SetForeground(kTransferBlue);
  FileName name{};
  const int count = InputLine(k, name);

  // A parameter file goes out one record at a time; anything else is sent whole.
  const bool sent = HasExtension(name, count, "PRM") ? SendRecordBody(k, NameView(name))
                                                     : SendWholeFile(k, NameView(name));
  if (sent) {
    s.MoveCursor(kTransferColumn, kTransferPromptRow);
    s.ClearToEol();
  }
  ReturnToTerminal(k);
}

}  // namespace korax
