// The port operations on the port chosen at start-up. They also note what the line did, so the
// keyboard poll can tell a waiting loop from a busy one.
#pragma once

#include <cstdint>

#include "korax.hpp"

namespace korax {

void PortInit(Korax& k, LineSettings settings);
void PortSend(Korax& k, std::uint8_t byte);
std::uint16_t PortReceive(Korax& k);
std::uint16_t PortStatus(Korax& k);
std::uint32_t ElapsedTicks(Korax& k);

// How often the port's device has been lost, taken before a send for LineLostSince.
std::uint32_t LineLosses(Korax& k);
// Whether the device was lost since the count was taken, or is gone now: bytes sent meanwhile
// may not have reached the drive.
bool LineLostSince(Korax& k, std::uint32_t losses_before);

}  // namespace korax
