// "LPT1" on Linux: the file or device named by KORAX_LPT1, or else the default print queue
// through the lp command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/printer.hpp"

namespace korax {

class LpPrinter : public Printer {
 public:
  // `lpt1_path`: KORAX_LPT1, or empty for the print queue. `lp_command` is the spooler's
  // command line (the program is looked up on PATH and run without a shell).
  explicit LpPrinter(std::string lpt1_path, std::vector<std::string> lp_command = {"lp"});

  // A file or device is opened for appending; the spooler gets the job on its standard input.
  // Null when the file cannot be opened or the spooler cannot be started.
  std::unique_ptr<PrinterStream> OpenLpt1() override;

 private:
  std::string lpt1_path_;
  std::vector<std::string> lp_command_;
};

}  // namespace korax
