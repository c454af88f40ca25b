// The print jobs behind LPT1. A job is spooled into a temporary file as the program writes it,
// then handed over without ever blocking the program: copied into a file or device here, or
// given to the spooler (lp_job.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.hpp"

namespace korax {

// Why jobs failed, in the printer's own words where it gave any: told to `note` as they happen
// (the line log), and kept for standard error at the end.
class PrintFailures {
 public:
  static constexpr std::size_t kKept = 8;
  std::function<void(std::string_view)> note;

  void Add(std::string reason);
  // "korax: print job failed: ..." lines, empty when nothing failed.
  std::string ExitReport() const;

 private:
  std::vector<std::string> kept_;
  int count_ = 0;
};

// Why a job failed, in words: the errno's text, and a time limit in whole seconds.
std::string ErrnoText(int error);
std::string Seconds(std::int64_t ns);

// What both kinds of job share: the spool file the job is written into, and failing once.
class SpooledJob : public PrinterStream {
 public:
  SpooledJob(PrintFailures& failures, int spool) : failures_(failures), spool_(spool) {}
  ~SpooledJob() override;
  SpooledJob(const SpooledJob&) = delete;
  SpooledJob& operator=(const SpooledJob&) = delete;

  bool Write(std::span<const std::uint8_t> bytes) override;

 protected:
  // Fails the job once, its reason told to the failures.
  PrintProgress Fail(std::string why);

  PrintFailures& failures_;
  int spool_;
  PrintProgress state_ = PrintProgress::kPrinting;
  bool handed_over_ = false;
};

// A job for KORAX_LPT1: `target` is the file or device opened for appending without blocking.
std::unique_ptr<PrinterStream> MakeDeviceJob(PrintFailures& failures, int spool, int target,
                                             std::string path, std::int64_t time_limit_ns);

}  // namespace korax
