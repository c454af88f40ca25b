// Port operations on the chosen port, each noted as progress for idle detection.
#include "link/port.hpp"

namespace korax {

void PortInit(DriveLine& line, LineSettings settings) {
  line.line_settings = settings;
  line.port.PortInit(line.port_index, settings);
  line.status.ShowLine(line.port_index, BitRateOf(settings));
  line.idle.Progress();
}

void PortSend(DriveLine& line, std::uint8_t byte) {
  line.port.PortSend(line.port_index, byte);
  line.idle.Progress();
}

std::uint16_t PortReceive(DriveLine& line) {
  line.idle.Progress();
  return line.port.PortReceive(line.port_index);
}

std::uint16_t PortStatus(DriveLine& line) {
  const std::uint16_t status = line.port.PortStatus(line.port_index);
  line.idle.NoteStatus(status);
  return status;
}

std::uint32_t ElapsedTicks(DriveLine& line) { return line.clock.ElapsedTicks(); }

std::uint32_t LineLosses(DriveLine& line) { return line.port.Losses(line.port_index); }

bool LineLostSince(DriveLine& line, std::uint32_t losses_before) {
  return LineLosses(line) != losses_before || line.port.Problem(line.port_index) != nullptr;
}

}  // namespace korax
