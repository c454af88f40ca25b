// What the program is doing, told for a status beside the screen (the window title): the line
// in use and how far long work has come. The 80 x 25 picture never shows it; a program without
// a screen tells nobody.
#pragma once

#include <cstdint>

namespace korax {

// Long work that shows nothing on the screen until it ends.
enum class Work : std::uint8_t {
  kNone,  // no long work: the terminal loop, a prompt, an editor
  kReadingParameters,
  kSendingParameters,
  kReadingTable,
  kSendingTable,
  kSendingFile,    // a whole file, counted in lines
  kSendingRecord,  // one record of a parameter file, counted in lines
};

// How far long work has come: `done` of `total` items (parameters, table entries, lines)
// finished; a total of 0 is not known beforehand.
struct Progress {
  Work work = Work::kNone;
  std::uint32_t done = 0;
  std::uint32_t total = 0;
  bool operator==(const Progress&) const = default;
};

// As it stands it tells nobody: the commands' runs, which have no screen, use it so.
class WorkStatus {
 public:
  virtual ~WorkStatus() = default;
  // The line in use, after each port set-up: the port index (0 = COM1) and its bit rate.
  virtual void ShowLine(int /*port*/, int /*bps*/) {}
  // Long work as it goes, and Work::kNone once it is over.
  virtual void ShowProgress(const Progress& /*progress*/) {}
};

}  // namespace korax
