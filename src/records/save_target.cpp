// Opening, locking and checking the file a save is about to replace.
#include "records/save_target.hpp"

#include "console/console.hpp"

namespace korax {

namespace {

// Each further attempt means another session saved meanwhile; this many in a row is a file
// that keeps changing under the save, which then gives up.
constexpr int kMaxAttempts = 100;
// How long a saver sleeps between two looks at a lock that another session holds.
constexpr std::uint32_t kLockPollTicks = 1;

}  // namespace

bool SaveTarget::OpenOnce(const std::string& path) {
  FileSystem& files = k_.os.files;
  path_ = files.ResolveLinks(path);
  if (path_.empty()) return false;
  const FileFacts there = files.Facts(path_);
  if (there.kind == FileKind::kMissing) {
    file_ = files.CreateNew(path_);
    made_ = file_ != kNoFile;
    if (made_) facts_ = files.FactsOf(file_);
    // Made by another session just now: the next attempt opens it.
    return made_ || files.Facts(path_).kind != FileKind::kMissing;
  }
  if (there.kind == FileKind::kLink) return true;  // a link came since: resolve it again
  // Never a directory, a FIFO or a device; opening for writing is the test a writer meets.
  if (there.kind != FileKind::kRegular) return false;
  file_ = files.OpenRegular(path_, true);
  return file_ != kNoFile;
}

bool SaveTarget::Acquire(const std::string& path) {
  Release();
  FileSystem& files = k_.os.files;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    if (!OpenOnce(path)) {
      Release();
      return false;
    }
    if (file_ == kNoFile) continue;
    // A file system without locks saves as before, unguarded.
    while (files.TryLock(file_) == LockState::kBusy) CheckBreak(k_, kLockPollTicks);
    locked_ = true;
    facts_ = files.FactsOf(file_);
    const FileFacts now = files.Facts(path_);
    if (facts_.kind == FileKind::kRegular && now.kind == FileKind::kRegular &&
        now.SameFile(facts_)) {
      return true;
    }
    // Another session's save renamed its new file over this one while this save waited.
    made_ = false;
    Release();
  }
  return false;
}

void SaveTarget::Release() {
  if (file_ == kNoFile) return;
  FileSystem& files = k_.os.files;
  // Only while it is locked and still the one made here: another session that has it open
  // waits for the lock and then finds it gone.
  if (made_ && locked_ && files.Facts(path_).SameFile(facts_)) files.Remove(path_);
  made_ = locked_ = false;
  files.Close(file_);
  file_ = kNoFile;
}

std::string ReplaceableTarget(Korax& k, const std::string& path, FileFacts& facts) {
  FileSystem& files = k.os.files;
  const std::string target = files.ResolveLinks(path);
  if (target.empty()) return {};
  facts = files.Facts(target);
  if (facts.kind == FileKind::kMissing) return target;
  if (facts.kind != FileKind::kRegular || !files.MayWrite(target)) return {};
  return target;
}

}  // namespace korax
