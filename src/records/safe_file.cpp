// Temporary file, sync and rename: how a save replaces a file without ever losing it.
#include "records/safe_file.hpp"

#include <cstdio>
#include <filesystem>

namespace korax {

namespace fs = std::filesystem;

namespace {

std::string DirectoryOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

SafeFile::SafeFile(Korax& k, std::string target, std::string permissions_of)
    : k_(k),
      target_(std::move(target)),
      permissions_of_(permissions_of.empty() ? target_ : std::move(permissions_of)) {}

SafeFile::~SafeFile() {
  if (!committed_) Discard();
}

void SafeFile::Discard() {
  writer_.Close();
  if (!temp_.empty()) {
    std::error_code error;
    fs::remove(temp_, error);
    temp_.clear();
  }
}

bool SafeFile::Begin() {
  const fs::path target(target_);
  const std::string base = "." + target.filename().string() + ".korax-";
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path temp = target.parent_path() / (base + std::to_string(++serial));
    // "x": never reuse a file that happens to have this name.
    if (writer_.OpenFile(temp.string(), DosTextWriter::Mode::kCreateNew)) {
      temp_ = temp.string();
      return true;
    }
    std::error_code error;
    if (!fs::exists(temp, error)) return false;  // the directory refuses, not a clash
  }
  return false;
}

bool SafeFile::Commit() {
  if (temp_.empty() || committed_) return false;
  if (!writer_.Close()) return false;
  std::error_code error;
  const fs::file_status was = fs::status(permissions_of_, error);
  // A file system without permissions (FAT) refuses this: the save goes on without them.
  if (!error && fs::exists(was)) fs::permissions(temp_, was.permissions() & fs::perms::mask, error);
  if (!k_.os.files.SyncFile(temp_)) return false;
  fs::rename(temp_, target_, error);
  if (error) return false;
  committed_ = true;
  temp_.clear();
  // The new file is in place; a directory that cannot be synced is still reported, since the
  // rename may not survive a crash.
  return k_.os.files.SyncDirectory(DirectoryOf(target_));
}

bool CopyFileBytes(const std::string& from, DosTextWriter& out, bool missing_ok) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) {
    std::error_code error;
    return missing_ok && !fs::exists(from, error);
  }
  std::array<std::uint8_t, kStreamBufferBytes> buffer{};
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    for (std::size_t i = 0; i < n; ++i) out.PutRaw(buffer[i]);
    if (n < buffer.size()) {
      ok = std::ferror(in) == 0;
      break;
    }
  }
  std::fclose(in);
  return ok && out.ok();
}

}  // namespace korax
