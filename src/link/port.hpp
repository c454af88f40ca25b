// The port operations on the port chosen at start-up. They also note what the line did, so the
// keyboard poll can tell a waiting loop from a busy one.
#pragma once

#include <cstdint>

#include "link/drive_line.hpp"

namespace korax {

void PortInit(DriveLine& line, LineSettings settings);
void PortSend(DriveLine& line, std::uint8_t byte);
std::uint16_t PortReceive(DriveLine& line);
std::uint16_t PortStatus(DriveLine& line);
std::uint32_t ElapsedTicks(DriveLine& line);

// How often the port's device has been lost, taken before a send for LineLostSince.
std::uint32_t LineLosses(DriveLine& line);
// Whether the device was lost since the count was taken, or is gone now: bytes sent meanwhile
// may not have reached the drive.
bool LineLostSince(DriveLine& line, std::uint32_t losses_before);

}  // namespace korax
