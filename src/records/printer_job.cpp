// A printout through the platform's printer.
#include "records/printer_job.hpp"

namespace korax {

bool PrinterJob::Open() {
  stream_ = k_.os.printer.OpenLpt1();
  if (stream_ == nullptr) return false;
  out_.OpenPrinter(*stream_);
  return true;
}

bool PrinterJob::Finish() {
  if (stream_ == nullptr) return false;
  bool ok = out_.Close();
  if (!stream_->Close()) ok = false;
  stream_.reset();
  return ok;
}

}  // namespace korax
