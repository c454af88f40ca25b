// What a serial device tells its watcher (the line log) as it happens: each byte its driver
// took, and each change of its state, so a record of the line holds what reached the line and
// not what the program asked for.
#pragma once

#include <cstdint>

namespace korax {

enum class DeviceState { kOpen, kCannotOpen, kLost };

class SerialWatcher {
 public:
  virtual ~SerialWatcher() = default;
  virtual void Wrote(int port, std::uint8_t byte) = 0;
  // `text` is the device when it opened, otherwise why it cannot be used ("/dev/ttyUSB0: no
  // such device"). Every attempt is told, so a device that stays missing is told once a retry.
  virtual void Changed(int port, DeviceState state, const char* text) = 0;
};

}  // namespace korax
