// Port operations on the chosen port, each noted as progress for idle detection.
#include "link/port.hpp"

namespace korax {

// Forwards each call to the platform services for the port in k.port_index; setting up, sending
// and receiving count as progress, while a status read only passes its bits to the idle detector.
void PortInit(Korax& k, LineSettings settings) {
  k.line_settings = settings;
  k.os.port.PortInit(k.port_index, settings);
  k.os.display.ShowLine(k.port_index, BitRateOf(settings));
  k.idle.Progress();
}

void PortSend(Korax& k, std::uint8_t byte) {
  k.os.port.PortSend(k.port_index, byte);
  k.idle.Progress();
}

std::uint16_t PortReceive(Korax& k) {
  k.idle.Progress();
  return k.os.port.PortReceive(k.port_index);
}

std::uint16_t PortStatus(Korax& k) {
  const std::uint16_t status = k.os.port.PortStatus(k.port_index);
  k.idle.NoteStatus(status);
  return status;
}

std::uint32_t ElapsedTicks(Korax& k) { return k.os.clock.ElapsedTicks(); }

std::uint32_t LineLosses(Korax& k) { return k.os.port.Losses(k.port_index); }

bool LineLostSince(Korax& k, std::uint32_t losses_before) {
  // The second test still reports a loss when the count is unchanged, as with a device already
  // gone when losses_before was read.
  return LineLosses(k) != losses_before || k.os.port.Problem(k.port_index) != nullptr;
}

}  // namespace korax
