// A terminal window's size.
#pragma once

namespace korax {

// The window in cells, and in pixels where the terminal tells them (0 where it does not).
struct TerminalSize {
  int rows = 0;
  int columns = 0;
  int width_px = 0;
  int height_px = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace korax
