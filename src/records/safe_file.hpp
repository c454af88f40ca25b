// A file written whole or not at all: built in a temporary file beside its target, synced, and
// renamed over the target on Commit. Until then (and on every failure or exception) the target
// is untouched and the temporary file is removed.
#pragma once

#include <string>

#include "korax.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

class SafeFile {
 public:
  // The new file gets the permissions of `permissions_of` (default: the target) when that
  // exists, so a private file stays private.
  SafeFile(Korax& k, std::string target, std::string permissions_of = {});
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Creates the temporary file; false when the directory does not take it.
  bool Begin();
  DosTextWriter& writer() { return writer_; }
  // Closes, syncs and renames into place; false (target untouched) when any step failed.
  bool Commit();
  const std::string& temp_path() const { return temp_; }

 private:
  void Discard();

  Korax& k_;
  std::string target_;
  std::string permissions_of_;
  std::string temp_;
  DosTextWriter writer_;
  bool committed_ = false;
};

// Copies a file's bytes exactly as they are into the writer. A missing file copies nothing
// and is no failure when `missing_ok`; false when reading or writing failed.
bool CopyFileBytes(const std::string& from, DosTextWriter& out, bool missing_ok = false);

}  // namespace korax
