// The file system as the record files need it: files opened without blocking and only when
// regular, an exclusive lock between sessions, the facts of a file, exclusive temporary files,
// and the durable renames of a safe save.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korax {

enum class FileKind : std::uint8_t { kMissing, kRegular, kDirectory, kLink, kOther };

// An owner or group that TakeOwnerAndMode leaves as it is.
inline constexpr std::uint32_t kSameId = 0xFFFFFFFF;

struct FileFacts {
  FileKind kind = FileKind::kMissing;
  std::uint32_t mode = 0;  // permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool SameFile(const FileFacts& other) const {
    return device == other.device && inode == other.inode;
  }
};

enum class LockState : std::uint8_t {
  kLocked,
  kBusy,         // another session holds it
  kUnsupported,  // the file system has no locks
};

// A descriptor of an open file; -1 is none.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a regular file without blocking (a FIFO or a device never holds the open, and is
  // refused). `for_writing` opens it for reading and writing, which also tells whether the user
  // may write it. kNoFile when it cannot be opened or is not a regular file.
  virtual FileHandle OpenRegular(const std::string& path, bool for_writing) = 0;
  // Creates a file that does not exist yet, for reading and writing, never through a link.
  virtual FileHandle CreateNew(const std::string& path) = 0;
  // Creates a file of a unique new name in `directory` that starts with `stem`, exclusively and
  // never through a link; its path goes into `path`.
  virtual FileHandle CreateTemporary(const std::string& directory, const std::string& stem,
                                     std::string& path) = 0;
  // Up to into.size() bytes from `offset`: the count, 0 at the end, -1 after an error.
  virtual long ReadAt(FileHandle file, std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // All of the bytes or false.
  virtual bool Write(FileHandle file, std::span<const std::uint8_t> bytes) = 0;
  // Flushes the file's data to the disk.
  virtual bool Sync(FileHandle file) = 0;
  // The same for a closed file, by its path.
  bool SyncFile(const std::string& path) {
    const FileHandle file = OpenRegular(path, false);
    if (file == kNoFile) return false;
    const bool synced = Sync(file);
    return Close(file) && synced;
  }
  // False when the file system reports a late write error.
  virtual bool Close(FileHandle file) = 0;
  // The exclusive advisory lock between sessions; never waits. Let go by Close.
  virtual LockState TryLock(FileHandle file) = 0;

  // The entry itself (a symbolic link is kLink), or the open file.
  virtual FileFacts Facts(const std::string& path) = 0;
  virtual FileFacts FactsOf(FileHandle file) = 0;
  // The path that symbolic links at the end of `path` lead to (`path` itself when it is no
  // link, also when nothing is there yet); empty for a loop of links or a link that must not be
  // followed.
  virtual std::string ResolveLinks(const std::string& path) = 0;
  // Whether the process may write the file, judged with its effective ids.
  virtual bool MayWrite(const std::string& path) = 0;
  // Gives the file the mode of `like`, and its owner and group as far as the process may.
  virtual void TakeOwnerAndMode(FileHandle file, const FileFacts& like) = 0;

  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Makes one directory (mode 0777 under the umask); false when it cannot, also when something
  // is there already.
  virtual bool MakeDirectory(const std::string& path) = 0;
  // Makes a rename inside the directory durable; an empty directory is the current one.
  virtual bool SyncDirectory(const std::string& directory) = 0;

  // Why the last call that failed did: its errno, or 0 when it failed by a rule of ours (a
  // link that must not be followed, a file that is not a regular one). Kept until another call
  // fails.
  virtual int LastError() const = 0;
};

}  // namespace korax
