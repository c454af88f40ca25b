// TELK.ERR made anew for each whole-file transfer, written as reports come, taken away when it
// could not be kept whole.
#include "transfer/transfer_log.hpp"

#include <filesystem>

#include "records/dos_name.hpp"
#include "transfer/transfer_modes.hpp"

namespace korax {

namespace fs = std::filesystem;

TransferLog::TransferLog(Korax& k) : k_(k), path_(DosPath(k, kTransferLogName)) {
  // An old log left behind would read as this transfer's.
  if (!file_.OpenFile(path_, DosTextWriter::Mode::kReplace)) TakeAway();
}

void TransferLog::Report(std::string_view line) {
  if (!file_.IsOpen()) return;
  file_.Write(line);
  file_.Put(kLf);
  file_.Push();
}

bool TransferLog::Finish() {
  const bool made = file_.IsOpen();
  // The rename that put the log in place must last too, or the old log could come back.
  if (made && file_.Close() && k_.os.files.SyncFile(path_) &&
      k_.os.files.SyncDirectory(fs::path(path_).parent_path().string())) {
    return true;
  }
  TakeAway();
  return false;
}

void TransferLog::TakeAway() {
  file_.Close();
  std::error_code error;
  // Only a file or a link of that name is taken away; a directory is no log of ours.
  if (fs::symlink_status(path_, error).type() != fs::file_type::directory) fs::remove(path_, error);
}

}  // namespace korax
