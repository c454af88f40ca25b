// The printer, reached as the DOS device "LPT1". Bytes go out as given; callers do the text-mode
// line ends. Nothing here waits: a job is written, then finished step by step while the program
// goes on polling the keyboard, so a printer that hangs never holds the program.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace korax {

enum class PrintProgress { kPrinting, kPrinted, kFailed };

class PrinterStream {
 public:
  // A job dropped before it was finished is stopped: nothing of it goes on behind the program.
  virtual ~PrinterStream() = default;
  // Takes bytes into the job; false once anything failed (the job then drops what follows).
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // Hands the job to the printer and moves it on without waiting; called again while it
  // answers kPrinting. A printer that takes too long fails the job itself.
  virtual PrintProgress Finish() = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Null when the printer cannot be opened.
  virtual std::unique_ptr<PrinterStream> OpenLpt1() = 0;
};

}  // namespace korax
