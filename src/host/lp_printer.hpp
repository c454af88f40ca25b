// "LPT1" on Linux: the file or device named by KORAX_LPT1, or else the print queue through the
// lp command (which picks its queue by LPDEST or PRINTER, else the system's default). A job is
// spooled into a temporary file first, then handed over without ever blocking the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/print_jobs.hpp"
#include "platform/printer.hpp"

namespace korax {

// How long lp may take over a job, and how long a device may take nothing, before the job is
// given up.
inline constexpr std::int64_t kPrintTimeLimitNs = 30'000'000'000;

class LpPrinter : public Printer {
 public:
  // `lpt1_path`: KORAX_LPT1, or empty for the print queue. `lp_command` is the spooler's
  // command line (the program is looked up on PATH and run without a shell).
  explicit LpPrinter(std::string lpt1_path, std::vector<std::string> lp_command = {"lp"},
                     std::int64_t time_limit_ns = kPrintTimeLimitNs);

  // Null when the file or device cannot be opened (a file is created only outside /dev, so a
  // printer that is unplugged stays missing) or the job's temporary file cannot be made.
  std::unique_ptr<PrinterStream> OpenLpt1() override;

  PrintFailures& failures() { return failures_; }

 private:
  std::string lpt1_path_;
  std::vector<std::string> lp_command_;
  std::int64_t time_limit_ns_;
  PrintFailures failures_;
};

}  // namespace korax
