// Reading a small file whole, block by block, never past its limit.
#include "fleet/small_file.hpp"

#include <array>

namespace korax {

SmallFileRead ReadSmallFile(FileSystem& files, const std::string& path, std::size_t limit,
                            std::string& text) {
  text.clear();
  const FileHandle file = files.OpenRegular(path, false);
  if (file == kNoFile) return SmallFileRead::kUnreadable;
  std::array<std::uint8_t, 4096> block{};
  SmallFileRead result = SmallFileRead::kRead;
  for (;;) {
    const long n = files.ReadAt(file, text.size(), block);
    if (n < 0) {
      result = SmallFileRead::kReadError;
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      result = SmallFileRead::kTooLarge;
      break;
    }
    text.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(n));
  }
  files.Close(file);
  if (result != SmallFileRead::kRead) text.clear();
  return result;
}

}  // namespace korax
