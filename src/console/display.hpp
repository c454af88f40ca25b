// Shows the text screen, or the graphics screen while graphics are on, on the real output.
#pragma once

#include <cstdint>

#include "console/place.hpp"

namespace korax {

class TextScreen;
class GraphicsScreen;

// Where the drive's next answer will be shown while the program waits for it: the text of an
// answer that comes whole (printable characters and the CR) goes to `at` in `attribute`, the
// rest of that row is cleared, and the cursor goes to `cursor_after`.
struct AnswerEcho {
  int port = 0;
  Place at;
  std::uint8_t attribute = 0;
  Place cursor_after;
  int max_length = 0;  // characters the answer keeps; a longer one is not foreseen
  friend bool operator==(const AnswerEcho&, const AnswerEcho&) = default;
};

enum class PresentReason {
  kIdle,  // the program is about to wait: show everything now
  kBusy,  // output keeps coming: the display may hold back to its frame rate
};

class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const TextScreen& text, const GraphicsScreen& graphics,
                       PresentReason reason) = 0;
  // False when there is no way to show graphics ("No graphics hardware detected !").
  virtual bool HasGraphics() = 0;
  virtual void Bell() = 0;
  // During the wait that follows, an answer as `echo` describes is what the program will show
  // next, so a display may show it as soon as the line brings it; null: nothing is foreseen.
  // The display must show the program's screen at the next Present either way.
  virtual void ExpectAnswer(const AnswerEcho* echo) { static_cast<void>(echo); }
};

}  // namespace korax
