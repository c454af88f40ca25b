// Bit rates as termios speeds and back, one table for every line the host side sets up.
#pragma once

#include <termios.h>

#include <array>

namespace korax {

struct LineSpeed {
  speed_t speed;
  int bps;
};
inline constexpr std::array<LineSpeed, 12> kLineSpeeds = {{{B300, 300},
                                                           {B600, 600},
                                                           {B1200, 1200},
                                                           {B2400, 2400},
                                                           {B4800, 4800},
                                                           {B9600, 9600},
                                                           {B19200, 19200},
                                                           {B38400, 38400},
                                                           {B57600, 57600},
                                                           {B115200, 115200},
                                                           {B230400, 230400},
                                                           {B0, 0}}};

// The termios speed of `bps`; 1200 bps, the drive's rate at start, for a rate not in the table.
constexpr speed_t SpeedOfBps(int bps) {
  for (const LineSpeed& s : kLineSpeeds) {
    if (s.bps == bps) return s.speed;
  }
  return B1200;
}

// The bit rate of a termios speed; 0 for one not in the table.
constexpr int BpsOfSpeed(speed_t speed) {
  for (const LineSpeed& s : kLineSpeeds) {
    if (s.speed == speed) return s.bps;
  }
  return 0;
}

}  // namespace korax
