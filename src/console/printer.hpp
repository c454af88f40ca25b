// The printer, reached as the DOS device "LPT1". Bytes go out as given; callers do the text-mode
// line ends.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace korax {

class PrinterStream {
 public:
  virtual ~PrinterStream() = default;
  // False once anything failed; the stream then drops what follows.
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // Finishes the print job; false when the printer did not take it.
  virtual bool Close() = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Null when the printer cannot be opened.
  virtual std::unique_ptr<PrinterStream> OpenLpt1() = 0;
};

}  // namespace korax
