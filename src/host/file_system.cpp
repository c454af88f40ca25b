// The record files' file system calls: every open without blocking and checked by fstat,
// temporary files by mkostemp, locks by flock that never wait.
#include "host/file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/write_all.hpp"

namespace korax {

namespace {

// Links one may follow before it counts as a loop, as the kernel counts them.
constexpr int kMaxLinkHops = 40;

FileFacts FactsFrom(const struct stat& st) {
  FileFacts facts;
  facts.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
               : S_ISDIR(st.st_mode) ? FileKind::kDirectory
               : S_ISLNK(st.st_mode) ? FileKind::kLink
                                     : FileKind::kOther;
  facts.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  facts.device = st.st_dev;
  facts.inode = st.st_ino;
  return facts;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What open(2) would decide for a link in `directory` (fs.protected_symlinks).
bool MayFollow(const struct stat& link, const std::string& directory) {
  struct stat dir {};
  if (stat(directory.c_str(), &dir) != 0) return false;
  const bool shared_sticky = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared_sticky || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

}  // namespace

bool PosixFileSystem::Failed(int error) {
  last_error_ = error;
  return false;
}

FileHandle PosixFileSystem::OpenRegular(const std::string& path, bool for_writing) {
  if (path.empty()) return Failed(ENOENT), kNoFile;
  // Only a regular file is opened at all: opening a device can act on it (a serial port's
  // modem lines). The fstat below catches a file swapped in between.
  struct stat st {};
  const int looked = for_writing ? lstat(path.c_str(), &st) : stat(path.c_str(), &st);
  if (looked != 0) return Failed(), kNoFile;
  if (!S_ISREG(st.st_mode)) return Failed(0), kNoFile;
  const int fd = OpenRetrying(
      path.c_str(), (for_writing ? O_RDWR | O_NOFOLLOW : O_RDONLY) | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Failed(), kNoFile;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Failed(S_ISREG(st.st_mode) ? errno : 0);
    close(fd);
    return kNoFile;
  }
  // A regular file never blocks; some network file systems still honour the flag on reads.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FileHandle PosixFileSystem::CreateNew(const std::string& path) {
  if (path.empty()) return Failed(ENOENT), kNoFile;
  const int fd =
      OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
  return fd < 0 ? (Failed(), kNoFile) : fd;
}

FileHandle PosixFileSystem::CreateTemporary(const std::string& directory, const std::string& stem,
                                            std::string& path) {
  std::string name = (directory.empty() ? std::string(".") : directory) + "/" + stem + "XXXXXX";
  int fd;
  do {
    fd = mkostemp(name.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: never an existing name or link
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(), kNoFile;
  path = name;
  return fd;
}

long PosixFileSystem::ReadAt(FileHandle file, std::uint64_t offset, std::span<std::uint8_t> into) {
  ssize_t n;
  do {
    n = pread(file, into.data(), into.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) Failed();
  return static_cast<long>(n);
}

bool PosixFileSystem::Write(FileHandle file, std::span<const std::uint8_t> bytes) {
  // A write that takes nothing and reports nothing is a full disk, as the kernel would say.
  errno = ENOSPC;
  return WriteAll(file, bytes.data(), bytes.size()) || Failed();
}

bool PosixFileSystem::Sync(FileHandle file) {
  int rc;
  do {
    rc = fsync(file);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || Failed();
}

bool PosixFileSystem::Close(FileHandle file) {
  // Linux closes the descriptor even when close reports EINTR: never close it twice.
  return close(file) == 0 || errno == EINTR || Failed();
}

LockState PosixFileSystem::TryLock(FileHandle file) {
  int rc;
  do {
    rc = flock(file, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return LockState::kLocked;
  if (errno == EWOULDBLOCK) return LockState::kBusy;
  Failed();
  return LockState::kUnsupported;
}

FileFacts PosixFileSystem::Facts(const std::string& path) {
  struct stat st {};
  if (path.empty() || lstat(path.c_str(), &st) != 0) {
    Failed(path.empty() ? ENOENT : errno);
    return FileFacts{};
  }
  return FactsFrom(st);
}

FileFacts PosixFileSystem::FactsOf(FileHandle file) {
  struct stat st {};
  if (fstat(file, &st) != 0) {
    Failed();
    return FileFacts{};
  }
  return FactsFrom(st);
}

std::string PosixFileSystem::ResolveLinks(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < kMaxLinkHops && !at.empty(); ++hop) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) return errno == ENOENT ? at : (Failed(), std::string());
    if (!S_ISLNK(st.st_mode)) return at;
    const std::string directory = DirectoryOf(at);
    if (!MayFollow(st, directory)) return Failed(0), std::string();
    std::array<char, PATH_MAX> target{};
    const ssize_t n = readlink(at.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return Failed(n < 0 ? errno : ENOENT), std::string();
    const std::string to(target.data(), static_cast<std::size_t>(n));
    at = to.front() == '/' ? to : directory + "/" + to;
  }
  return Failed(ELOOP), std::string();
}

bool PosixFileSystem::MayWrite(const std::string& path) {
  if (path.empty()) return Failed(ENOENT);
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || Failed();
}

void PosixFileSystem::TakeOwnerAndMode(FileHandle file, const FileFacts& like) {
  // Owner and group first: a change of owner clears set-id bits that fchmod then puts back.
  // Who may not give a file away still keeps its group where the group is one of theirs.
  if (fchown(file, like.owner, like.group) != 0)
    (void)!fchown(file, static_cast<uid_t>(-1), like.group);
  // A file system without permissions (FAT) refuses this: the save goes on without them.
  (void)!fchmod(file, static_cast<mode_t>(like.mode));
}

bool PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 || Failed();
}

bool PosixFileSystem::Remove(const std::string& path) {
  return unlink(path.c_str()) == 0 || Failed();
}

bool PosixFileSystem::MakeDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || Failed();
}

bool PosixFileSystem::SyncDirectory(const std::string& directory) {
  const int fd = OpenRetrying(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return Failed();
  int rc;
  do {
    rc = fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems cannot sync a directory; that is not a failed save.
  const bool ok = rc == 0 || errno == EINVAL || errno == EROFS || Failed();
  close(fd);
  return ok;
}

}  // namespace korax
