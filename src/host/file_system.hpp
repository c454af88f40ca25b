// The record files' file system on Linux: non-blocking opens of regular files, flock,
// mkostemp, links followed by hand, fchown/fchmod, fsync and rename.
#pragma once

#include <cerrno>

#include "platform/file_system.hpp"

namespace korax {

class PosixFileSystem : public FileSystem {
 public:
  FileHandle OpenRegular(const std::string& path, bool for_writing) override;
  FileHandle CreateNew(const std::string& path) override;
  FileHandle CreateTemporary(const std::string& directory, const std::string& stem,
                             std::string& path) override;
  long ReadAt(FileHandle file, std::uint64_t offset, std::span<std::uint8_t> into) override;
  bool Write(FileHandle file, std::span<const std::uint8_t> bytes) override;
  bool Sync(FileHandle file) override;
  bool Close(FileHandle file) override;
  LockState TryLock(FileHandle file) override;
  FileFacts Facts(const std::string& path) override;
  FileFacts FactsOf(FileHandle file) override;
  // Follows the links itself, so it keeps the kernel's rule for links in sticky directories
  // that anyone may write (/tmp): such a link is followed only when it belongs to the process's
  // user or to the directory's owner.
  std::string ResolveLinks(const std::string& path) override;
  bool MayWrite(const std::string& path) override;
  void TakeOwnerAndMode(FileHandle file, const FileFacts& like) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool MakeDirectory(const std::string& path) override;
  bool SyncDirectory(const std::string& directory) override;
  int LastError() const override { return last_error_; }

 private:
  // False, with the errno kept, for the callers' `return Failed();`.
  bool Failed(int error = errno);

  int last_error_ = 0;
};

}  // namespace korax
