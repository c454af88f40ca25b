// fsync of a file by its path, and of a directory so a rename inside it survives a crash.
#include "host/file_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korax {

namespace {

bool SyncPath(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  int rc;
  do {
    rc = fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems cannot sync a directory; that is not a failed save.
  const bool ok = rc == 0 || ((flags & O_DIRECTORY) != 0 && (errno == EINVAL || errno == EROFS));
  close(fd);
  return ok;
}

}  // namespace

bool FsyncFileSync::SyncFile(const std::string& path) { return SyncPath(path.c_str(), O_RDONLY); }

bool FsyncFileSync::SyncDirectory(const std::string& directory) {
  return SyncPath(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
}

}  // namespace korax
