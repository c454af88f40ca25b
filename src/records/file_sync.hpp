// Making a written file durable before it replaces the old one: the platform's part of a safe
// save.
#pragma once

#include <string>

namespace korax {

class FileSync {
 public:
  virtual ~FileSync() = default;
  // Flushes a closed file's data to the disk; false when the disk did not take it.
  virtual bool SyncFile(const std::string& path) = 0;
  // Makes a rename inside the directory durable.
  virtual bool SyncDirectory(const std::string& directory) = 0;
};

}  // namespace korax
