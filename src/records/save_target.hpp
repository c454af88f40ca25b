// The record file that a save writes, held under the lock between sessions from the save's
// first read to its rename. It is the file at the end of the typed name's symbolic links, and
// it must be a regular file that the user may write; a file that does not exist yet is made,
// empty, so it can be locked too.
#pragma once

#include <functional>
#include <string>

#include "disk/disk.hpp"
#include "platform/file_system.hpp"

namespace korax {

// Told when a save starts waiting for a lock that another program keeps (after a tick, so a
// save that waits for a moment tells nothing), with true, and with false once the wait ends;
// a dialog says so on row 24.
using LockNotice = std::function<void(bool waiting)>;

class SaveTarget {
 public:
  SaveTarget(Disk& disk, const LockNotice& notice) : disk_(disk), notice_(notice) {}
  // Lets go of the lock; an empty file made for it goes again unless a new file replaced it.
  ~SaveTarget() { Release(); }
  SaveTarget(const SaveTarget&) = delete;
  SaveTarget& operator=(const SaveTarget&) = delete;

  // Finds, opens and locks the file, waiting while another session holds the lock (Ctrl-Break
  // and the stop signals end the wait, and the disk's lock wait when it has one). When the
  // file was replaced meanwhile, the new one is taken. False, with nothing changed and the
  // reason in the save's report, for anything but a regular file the user may write.
  bool Acquire(const std::string& path);
  void Release();
  // The file's path with the links followed, its open handle and its facts.
  const std::string& path() const { return path_; }
  FileHandle handle() const { return file_; }
  const FileFacts& facts() const { return facts_; }

 private:
  bool OpenOnce(const std::string& path);
  // Takes the lock, waiting while another program holds it (the notice is told); false, noted
  // in the save's report, when the disk's lock wait runs out first.
  bool WaitForLock();

  Disk& disk_;
  const LockNotice& notice_;
  std::string path_;
  FileHandle file_ = kNoFile;
  FileFacts facts_;
  bool made_ = false;  // the empty file was made by this save
  bool locked_ = false;
};

// The target of a file that a save replaces without locking it (the backup): the file at the
// end of the name's links, which must be missing or a regular file the user may write. Empty
// when it may not be replaced.
std::string ReplaceableTarget(Disk& disk, const std::string& path, FileFacts& facts);

}  // namespace korax
