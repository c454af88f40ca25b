// The spooler's print job: lp run without a shell in a session of its own, so it can be
// stopped whole and never reaches for our terminal, reading the job's spool file as its input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/print_jobs.hpp"

namespace korax {

// `spool` is the job's file, `errors` a temporary file for lp's complaints, `command` lp's
// command line.
std::unique_ptr<PrinterStream> MakeLpJob(PrintFailures& failures, int spool, int errors,
                                         std::vector<std::string> command,
                                         std::int64_t time_limit_ns);

}  // namespace korax
