// Shows the text screen, or the graphics screen while graphics are on, on the real output; and
// tells what the program is doing, for a status beside the screen.
#pragma once

#include <cstdint>

namespace korax {

class TextScreen;
class GraphicsScreen;

enum class PresentReason {
  kIdle,  // the program is about to wait: show everything now
  kBusy,  // output keeps coming: the display may hold back to its frame rate
};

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

class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const TextScreen& text, const GraphicsScreen& graphics,
                       PresentReason reason) = 0;
  // False when there is no way to show graphics ("No graphics hardware detected !").
  virtual bool HasGraphics() = 0;
  virtual void Bell() = 0;

  // The line in use, after each port set-up: the port index (0 = COM1) and its bit rate.
  virtual void ShowLine(int /*port*/, int /*bps*/) {}
  // Long work as it goes, and Work::kNone once it is over. Beside the screen only (a window
  // title): the 80 x 25 picture never shows it.
  virtual void ShowProgress(const Progress& /*progress*/) {}
};

}  // namespace korax
