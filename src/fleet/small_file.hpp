// A small file read whole through the file system: the inventory, the last metrics written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.hpp"

namespace korax {

enum class SmallFileRead : std::uint8_t {
  kRead,
  kUnreadable,  // missing, not a regular file, not ours to read
  kTooLarge,    // more than the limit: not what it should be
  kReadError,
};

// The whole file into `text`, at most `limit` bytes of it.
SmallFileRead ReadSmallFile(FileSystem& files, const std::string& path, std::size_t limit,
                            std::string& text);

}  // namespace korax
