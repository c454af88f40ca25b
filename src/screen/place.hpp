// Places on the 80 x 25 screen, 1-based as the screens are described. A screen place counts
// from the screen's top left corner; a window place from the current text window's, as
// MoveCursor takes the cursor and CursorColumn and CursorRow give it. The two do not mix: the
// same numbers are another cell as soon as the window is not the whole screen.
#pragma once

namespace korax {

struct Place {
  int column = 1;
  int row = 1;
  friend bool operator==(const Place&, const Place&) = default;
};

struct WindowPlace {
  int column = 1;
  int row = 1;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

}  // namespace korax
