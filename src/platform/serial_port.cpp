// Settings-byte helpers of the port service.
#include "platform/serial_port.hpp"

namespace korax {

int BitRateOf(LineSettings settings) {
  switch (settings & 0xE0) {
    case 0xE0:
      return 9600;
    case 0xC0:
      return 4800;
    default:
      return 1200;
  }
}

}  // namespace korax
