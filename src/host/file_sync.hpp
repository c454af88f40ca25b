// Making saved files durable on Linux: fsync of a file and of its directory.
#pragma once

#include "records/file_sync.hpp"

namespace korax {

class FsyncFileSync : public FileSync {
 public:
  bool SyncFile(const std::string& path) override;
  // An empty directory is the current one.
  bool SyncDirectory(const std::string& directory) override;
};

}  // namespace korax
