// TELK.ERR, the log of one whole-file transfer: the drive's interruptions, one line each.
#pragma once

#include <string>
#include <string_view>

#include "disk/disk.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

// The log is made anew in place of the old one before the first byte goes out (never written
// through a link or into another name of the old file), and each line reaches the file as it
// is reported, so a transfer that is broken off leaves the reports made until then. A log
// that cannot be made, written or synced is taken away again, old log included, so no
// TELK.ERR on disk ever passes for this transfer's when it is not.
class TransferLog {
 public:
  explicit TransferLog(Disk& disk);
  ~TransferLog();
  TransferLog(const TransferLog&) = delete;
  TransferLog& operator=(const TransferLog&) = delete;

  // One line of the log; the line end is added.
  void Report(std::string_view line);
  // Closes and syncs the log; false (and no log left that could be taken for this
  // transfer's) when it is not whole on disk.
  bool Finish();

 private:
  void TakeAway();
  bool CloseFile();

  Disk& disk_;
  std::string path_;
  FileHandle handle_ = kNoFile;
  DosTextWriter file_;
};

}  // namespace korax
