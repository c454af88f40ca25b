// A file written whole or not at all: built in a temporary file beside its target (a unique
// name, created exclusively, never through a link), given the owner, group and mode of the file
// it replaces, synced, and renamed over the target. Until then, and on every failure or
// exception, the target is untouched and the temporary file is removed.
#pragma once

#include <string>

#include "records/dos_text_file.hpp"

namespace korax {

// How the temporary files made beside `target` begin: hidden, and named after it.
std::string TemporaryStem(const std::string& target);

class SafeFile {
 public:
  // `target`: where the file goes, a path without a link at its end. `like`: the file whose
  // owner, group and mode the new one takes (none when missing).
  // What fails is noted in `report`, the first failure kept.
  SafeFile(FileSystem& files, SaveReport& report, std::string target, const FileFacts& like);
  SafeFile(Disk& disk, std::string target, const FileFacts& like)
      : SafeFile(disk.files, disk.save_report, std::move(target), like) {}
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Creates the temporary file; false when the directory does not take it.
  bool Begin();
  DosTextWriter& writer() { return writer_; }
  // Ends the writing: flushed, owner and mode given, synced to the disk and closed. False when
  // any of it failed.
  bool Finish();
  // Renames the finished file over its target and makes the rename durable: true once the
  // rename is done, also when the directory could not be synced (the save's report says so);
  // false, with the target untouched, when the rename failed.
  bool PutInPlace();
  bool Commit() { return Finish() && PutInPlace(); }
  const std::string& temp_path() const { return temp_; }

 private:
  void Discard();

  // The first failure of a step noted, with the file system's error; false for it to return.
  bool Failed();

  FileSystem& files_;
  SaveReport& report_;
  std::string target_;
  FileFacts like_;
  std::string temp_;
  FileHandle file_ = kNoFile;
  DosTextWriter writer_;
  bool finished_ = false;
};

}  // namespace korax
