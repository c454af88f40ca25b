// Shows the text screen, or the graphics screen while graphics are on, on the real output; and,
// as every work status, tells what the program is doing for a status beside the screen.
#pragma once

#include "platform/work_status.hpp"

namespace korax {

class TextScreen;
class GraphicsScreen;

enum class PresentReason {
  kIdle,  // the program is about to wait: show everything now
  kBusy,  // output keeps coming: the display may hold back to its frame rate
};

class Display : public WorkStatus {
 public:
  virtual void Present(const TextScreen& text, const GraphicsScreen& graphics,
                       PresentReason reason) = 0;
  // False when there is no way to show graphics ("No graphics hardware detected !").
  virtual bool HasGraphics() = 0;
  virtual void Bell() = 0;
};

}  // namespace korax
