// Row 6 follows the serial device: a device that goes away is shown as a lost line, and its
// return is shown too, while the program keeps running.
#pragma once

#include <array>

#include "korax.hpp"

namespace korax {

// Room for a port's whole problem text: a stable device name (/dev/serial/by-id/...) and its
// reason run past 80 characters, and row 6 shows the reason whatever the name's length.
inline constexpr std::size_t kLineProblemBytes = 160;

class LineWatch {
 public:
  // Takes the device's state as start-up left it, already shown on row 6.
  explicit LineWatch(Korax& k);
  // Shows a change of the device's state on row 6; the cursor and colours stay as they were.
  void Check(Korax& k);

 private:
  std::array<char, kLineProblemBytes> problem_{};  // the text last shown, empty while it works
  std::uint32_t losses_ = 0;                       // the device's losses when it was last looked at
};

}  // namespace korax
