// TELK.ERR made anew for each whole-file transfer, written as reports come, taken away when it
// could not be kept whole.
#include "transfer/transfer_log.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>

#include "records/dos_name.hpp"
#include "records/safe_file.hpp"
#include "transfer/file_sending.hpp"

namespace korax {

namespace {

// A new, empty file in place of `path`, made exclusively (which never follows a link) under an
// unguessable name beside it and renamed over it at once: a link at the path is replaced, never
// followed, and another name of the old file keeps its content. kNoFile when the directory
// refuses. Made with CreateNew rather than CreateTemporary: the log gets a new file's usual
// mode (the user's umask), where a temporary file is the user's alone.
FileHandle ReplaceWithNewFile(FileSystem& files, const std::string& path) {
  const std::filesystem::path target(path);
  const std::string stem = TemporaryStem(path);
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::array<char, 24> suffix{};
    std::snprintf(suffix.data(), suffix.size(), "%08x%08x", random(), random());
    const std::string temp = (target.parent_path() / (stem + suffix.data())).string();
    const FileHandle file = files.CreateNew(temp);
    if (file == kNoFile) {
      if (files.Facts(temp).kind != FileKind::kMissing) continue;  // the name was taken
      return kNoFile;
    }
    if (files.Rename(temp, path)) return file;
    files.Close(file);
    files.Remove(temp);
    return kNoFile;
  }
  return kNoFile;
}

}  // namespace

TransferLog::TransferLog(Disk& disk) : disk_(disk), path_(DosPath(disk, kTransferLogName)) {
  // An old log left behind would read as this transfer's.
  handle_ = ReplaceWithNewFile(disk_.files, path_);
  if (handle_ == kNoFile) {
    TakeAway();
    return;
  }
  file_.OpenHandle(disk_.files, handle_);
}

TransferLog::~TransferLog() { CloseFile(); }

void TransferLog::Report(std::string_view line) {
  if (!file_.IsOpen()) return;
  file_.Write(line);
  file_.Put(kLf);
  file_.Push();
}

bool TransferLog::Finish() {
  const bool made = file_.IsOpen();
  // The rename that put the log in place must last too, or the old log could come back.
  if (made && file_.Close() && disk_.files.Sync(handle_) && CloseFile() &&
      disk_.files.SyncDirectory(DirectoryOf(path_))) {
    return true;
  }
  TakeAway();
  return false;
}

bool TransferLog::CloseFile() {
  file_.Close();
  if (handle_ == kNoFile) return true;
  const bool closed = disk_.files.Close(handle_);
  handle_ = kNoFile;
  return closed;
}

void TransferLog::TakeAway() {
  CloseFile();
  // Only a file or a link of that name is taken away; a directory is no log of ours.
  if (disk_.files.Facts(path_).kind != FileKind::kDirectory) disk_.files.Remove(path_);
}

}  // namespace korax
