// One printout on "LPT1" as a DOS text stream (LF as CR LF). Finishing waits for the printer
// the way every wait does, through the keyboard poll, so Ctrl-Break and the signals end it.
#pragma once

#include <memory>
#include <string_view>

#include "korax.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

inline constexpr std::string_view kCannotOpenPrinter = "Cannot open the printer!";

class PrinterJob {
 public:
  explicit PrinterJob(Korax& k) : k_(k) {}
  // A job not finished (the program is leaving) is dropped, never waited for.
  ~PrinterJob() = default;
  PrinterJob(const PrinterJob&) = delete;
  PrinterJob& operator=(const PrinterJob&) = delete;

  // False when the printer cannot be opened.
  bool Open();
  DosTextWriter& out() { return out_; }
  // Hands the job to the printer and waits until it took it or failed; false when the printer
  // did not take all of it.
  bool Finish();

 private:
  Korax& k_;
  std::unique_ptr<PrinterStream> stream_;
  DosTextWriter out_;
};

}  // namespace korax
