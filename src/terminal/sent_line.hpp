// Sending a finished command line: the bytes with their history copy, the axis prefix, the
// bit-rate commands, and the answer line cleared for the reply.
#pragma once

#include "korax.hpp"

namespace korax {

// Sends CommandBuffer bytes 0 to last into the next history slot and carries out what the
// line asks of the PC; the cursor ends at the start of the command line.
void SendLine(Korax& k, int last);

}  // namespace korax
