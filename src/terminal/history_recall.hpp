// F5: recalling the five last sent lines.
#pragma once

#include <cstdint>

#include "korax.hpp"

namespace korax {

// A control byte ends a line: below 32 as a signed 8-bit number, so 0-31 and 128-255.
inline bool IsControlByte(std::uint8_t byte) { return static_cast<std::int8_t>(byte) < 32; }

// Shows the newest slot, older ones on F5 again. Returns the index of the last byte to send:
// the recalled line's ending control byte on Enter, or 0 with a lone CR in CommandBuffer when
// a plain key cancels. Before any line was sent the walk starts at slot 4, which like every
// slot never written shows nothing and sends the single byte 0.
int HistoryRecall(Korax& k);

}  // namespace korax
