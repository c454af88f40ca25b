// Temporary file, sync and rename: how a save replaces a file without ever losing it.
#include "records/safe_file.hpp"

#include <filesystem>

#include "records/dos_name.hpp"
#include "records/save_report.hpp"

namespace korax {

std::string TemporaryStem(const std::string& target) {
  std::string stem(".");
  stem += std::filesystem::path(target).filename().string();
  stem += ".korax-";
  return stem;
}

SafeFile::SafeFile(FileSystem& files, SaveReport& report, std::string target, const FileFacts& like)
    : files_(files), report_(report), target_(std::move(target)), like_(like) {}

bool SafeFile::Failed() { return NoteFailedCall(report_, files_.LastError(), target_); }

SafeFile::~SafeFile() { Discard(); }

void SafeFile::Discard() {
  writer_.Close();
  if (file_ != kNoFile) files_.Close(file_);
  file_ = kNoFile;
  if (!temp_.empty()) files_.Remove(temp_);
  temp_.clear();
}

bool SafeFile::Begin() {
  Discard();
  finished_ = false;
  file_ = files_.CreateTemporary(DirectoryOf(target_), TemporaryStem(target_), temp_);
  if (file_ == kNoFile) {
    temp_.clear();
    return Failed();
  }
  writer_.OpenHandle(files_, file_);
  return true;
}

bool SafeFile::Finish() {
  if (file_ == kNoFile) return false;
  if (!writer_.Close()) return Failed();
  if (like_.kind != FileKind::kMissing) files_.TakeOwnerAndMode(file_, like_);
  if (!files_.Sync(file_)) return Failed();
  const bool closed = files_.Close(file_);
  file_ = kNoFile;
  finished_ = closed;
  return closed || Failed();
}

bool SafeFile::PutInPlace() {
  if (!finished_ || temp_.empty()) return false;
  if (!files_.Rename(temp_, target_)) return Failed();
  temp_.clear();
  // The new file is in place: it is saved. A directory that cannot be synced (one the user may
  // write but not read) may still lose the rename in a crash, which the report says.
  const std::string directory = DirectoryOf(target_);
  if (!files_.SyncDirectory(directory)) NoteUnsynced(report_, files_.LastError(), directory);
  return true;
}

}  // namespace korax
