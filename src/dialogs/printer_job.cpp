// A printout through the platform's printer.
#include "dialogs/printer_job.hpp"

#include "console/console.hpp"

namespace korax {

bool PrinterJob::Open() {
  stream_ = k_.printer.OpenLpt1();
  if (stream_ == nullptr) return false;
  out_.OpenPrinter(*stream_);
  return true;
}

bool PrinterJob::Finish() {
  if (stream_ == nullptr) return false;
  const bool written = out_.Close();
  PrintProgress progress = stream_->Finish();
  // The printer is looked at again each tick; meanwhile the program sleeps in the keyboard
  // poll like any other wait.
  while (progress == PrintProgress::kPrinting) {
    const Deadline next_look(k_.line.idle, TickStartNs(k_.line.clock.ElapsedTicks() + 1));
    KeyWaiting(k_);
    progress = stream_->Finish();
  }
  stream_.reset();
  return written && progress == PrintProgress::kPrinted;
}

}  // namespace korax
