// Opening, locking and checking the file a save is about to replace.
#include "records/save_target.hpp"

#include "records/save_report.hpp"

namespace korax {

namespace {

// Each further attempt means another session saved meanwhile; this many in a row is a file
// that keeps changing under the save, which then gives up.
constexpr int kMaxAttempts = 100;
// How long a saver sleeps between two looks at a lock that another session holds.
constexpr std::uint32_t kLockPollTicks = 1;

}  // namespace

bool SaveTarget::WaitForLock() {
  FileSystem& files = disk_.files;
  // A file system without locks saves as before, unguarded.
  if (files.TryLock(file_) != LockState::kBusy) return true;
  // Another save holds it for a moment; anything longer is told, so a wait for a program that
  // keeps the lock (a cron job under flock) is seen, and how to end it.
  const std::uint32_t start = disk_.clock.ElapsedTicks();
  bool told = false;
  bool locked = true;
  while (files.TryLock(file_) == LockState::kBusy) {
    const std::uint32_t waited = disk_.clock.ElapsedTicks() - start;
    if (disk_.lock_wait_ticks && waited >= *disk_.lock_wait_ticks) {
      NoteSaveProblem(disk_, SaveProblem::kLocked, path_);
      locked = false;
      break;
    }
    if (!told && waited >= kLockPollTicks && notice_) {
      notice_(true);
      told = true;
    }
    CheckFileBreak(disk_, kLockPollTicks);
  }
  if (told) notice_(false);
  return locked;
}

bool SaveTarget::OpenOnce(const std::string& path) {
  FileSystem& files = disk_.files;
  path_ = files.ResolveLinks(path);
  if (path_.empty()) return NoteFailedCall(disk_, path);
  const FileFacts there = files.Facts(path_);
  if (there.kind == FileKind::kMissing) {
    file_ = files.CreateNew(path_);
    made_ = file_ != kNoFile;
    if (made_) {
      facts_ = files.FactsOf(file_);
      return true;
    }
    const int error = files.LastError();
    // Made by another session just now: the next attempt opens it.
    return files.Facts(path_).kind != FileKind::kMissing || NoteFailedCall(disk_, path_, error);
  }
  if (there.kind == FileKind::kLink) return true;  // a link came since: resolve it again
  // Never a directory, a FIFO or a device; opening for writing is the test a writer meets.
  if (there.kind != FileKind::kRegular) {
    return NoteSaveProblem(disk_, SaveProblem::kNotRegular, path_);
  }
  file_ = files.OpenRegular(path_, true);
  return file_ != kNoFile || NoteFailedCall(disk_, path_);
}

bool SaveTarget::Acquire(const std::string& path) {
  Release();
  BeginSaveReport(disk_);  // a save begins here
  FileSystem& files = disk_.files;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    if (!OpenOnce(path)) {
      Release();
      return false;
    }
    if (file_ == kNoFile) continue;
    if (!WaitForLock()) {
      Release();
      return false;
    }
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
  FileSystem& files = disk_.files;
  // Only while it is locked and still the one made here: another session that has it open
  // waits for the lock and then finds it gone.
  if (made_ && locked_ && files.Facts(path_).SameFile(facts_)) files.Remove(path_);
  made_ = locked_ = false;
  files.Close(file_);
  file_ = kNoFile;
}

std::string ReplaceableTarget(Disk& disk, const std::string& path, FileFacts& facts) {
  FileSystem& files = disk.files;
  const std::string target = files.ResolveLinks(path);
  if (target.empty()) {
    NoteFailedCall(disk, path);
    return {};
  }
  facts = files.Facts(target);
  if (facts.kind == FileKind::kMissing) return target;
  if (facts.kind != FileKind::kRegular) {
    NoteSaveProblem(disk, SaveProblem::kNotRegular, target);
    return {};
  }
  if (!files.MayWrite(target)) {
    NoteFailedCall(disk, target);
    return {};
  }
  return target;
}

}  // namespace korax
