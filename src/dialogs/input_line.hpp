// The line input of every file-name, serial-number and print-text prompt.
#pragma once

#include <span>

#include "korax.hpp"
#include "records/serial_record.hpp"

namespace korax {

// Reads a line typed at the cursor into `buffer` and stores a zero byte behind it; returns the
// count. At most buffer.size() - 1 characters are taken: a key beyond that is not stored, not
// echoed, and sounds the bell. Every other code is stored and echoed as it is (an extended key
// stores its 0 and its scan code). Backspace erases the last character; with nothing typed it
// does nothing.
int InputLine(Korax& k, std::span<char> buffer);

// Reads the serial number typed at the cursor into the key behind its 'S': at most 17
// characters, a further key sounds the bell, so no save writes a record it cannot find again.
int InputSerialKey(Korax& k, SerialKey& key);

}  // namespace korax
