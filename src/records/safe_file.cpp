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

SafeFile::SafeFile(Korax& k, std::string target, const FileFacts& like)
    : k_(k), target_(std::move(target)), like_(like) {}

SafeFile::~SafeFile() { Discard(); }

void SafeFile::Discard() {
  writer_.Close();
  if (file_ != kNoFile) k_.os.files.Close(file_);
  file_ = kNoFile;
  if (!temp_.empty()) k_.os.files.Remove(temp_);
  temp_.clear();
}

bool SafeFile::Begin() {
  Discard();
  finished_ = false;
  file_ = k_.os.files.CreateTemporary(DirectoryOf(target_), TemporaryStem(target_), temp_);
  if (file_ == kNoFile) {
    temp_.clear();
    return NoteFailedCall(k_, target_);
  }
  writer_.OpenHandle(k_.os.files, file_);
  return true;
}

bool SafeFile::Finish() {
  if (file_ == kNoFile) return false;
  if (!writer_.Close()) return NoteFailedCall(k_, target_);
  if (like_.kind != FileKind::kMissing) k_.os.files.TakeOwnerAndMode(file_, like_);
  if (!k_.os.files.Sync(file_)) return NoteFailedCall(k_, target_);
  const bool closed = k_.os.files.Close(file_);
  file_ = kNoFile;
  finished_ = closed;
  return closed || NoteFailedCall(k_, target_);
}

bool SafeFile::PutInPlace() {
  if (!finished_ || temp_.empty()) return false;
  if (!k_.os.files.Rename(temp_, target_)) return NoteFailedCall(k_, target_);
  temp_.clear();
  // The new file is in place: it is saved. A directory that cannot be synced (one the user may
  // write but not read) may still lose the rename in a crash, which the report says.
  const std::string directory = DirectoryOf(target_);
  if (!k_.os.files.SyncDirectory(directory)) NoteUnsynced(k_, directory);
  return true;
}

}  // namespace korax
