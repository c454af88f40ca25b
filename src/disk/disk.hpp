// The disk as one part that owns its data: the file system the record files are read and
// written through, the directories of the DOS drive letters, how long a save waits for a file
// another program holds locked, what became of the last save, and the break check of long file
// work. The disk itself knows nothing of keys or screens.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_system.hpp"
#include "platform/tick_clock.hpp"
#include "platform/waiter.hpp"

namespace korax {

inline constexpr std::size_t kDriveLetters = 26;

// What became of a save besides its yes or no, for those who tell more than "Cannot write the
// file!": why it did not happen, or what a save that happened could not do.
enum class SaveProblem : std::uint8_t {
  kNone,
  kLocked,        // another program held the file's lock for longer than the save may wait
  kFailedCall,    // a call on the file system failed; `error` says why
  kNotRegular,    // the file (or its backup) is a directory, a FIFO or a device
  kNotReadBack,   // the new file would not give the record back to the next lookup
  kBackupIsFile,  // the backup's name leads to the file itself
};
struct SaveReport {
  SaveProblem problem = SaveProblem::kNone;
  int error = 0;     // the errno of the failed call; 0 when it failed by a rule of ours
  std::string path;  // what the failed step was about
  // The save was made, but its directory could not be synced: a crash may still undo the
  // rename. The errno of the sync, and the directory.
  bool unsynced = false;
  int unsynced_error = 0;
  std::string unsynced_directory;
};

struct Disk {
  // `clock` times a wait for a lock; `waiter` is where such a wait sleeps and where a stop
  // signal ends long file work.
  Disk(FileSystem& file_system, TickClock& tick_clock, Waiter& disk_waiter)
      : files(file_system), clock(tick_clock), waiter(disk_waiter) {}
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  FileSystem& files;
  TickClock& clock;
  Waiter& waiter;

  // DOS drive letters A: to Z: as directories; an empty entry is the current directory.
  std::array<std::string, kDriveLetters> drive_directories{};
  // How long a save waits for a record file that another program holds locked, in ticks; none:
  // until Ctrl-Break, as the dialogs wait (the commands' --lock-wait sets a limit).
  std::optional<std::uint32_t> lock_wait_ticks;
  // What became of the last save besides its yes or no.
  SaveReport save_report;

  // The keyboard's break check, where long file work honours Ctrl-Break (CheckBreak in the
  // interactive program); without one only the stop signals end it.
  std::function<void(std::uint32_t ticks)> break_check;
};

// Where long file work (every refill of a file's buffer, each look at a lock another program
// holds) honours Ctrl-Break and the stop signals, sleeping `ticks` first (0: only looks).
void CheckFileBreak(Disk& disk, std::uint32_t ticks = 0);

}  // namespace korax
