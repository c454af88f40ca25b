// The line input of every file-name, serial-number and print-text prompt.
#pragma once

#include <span>

#include "korax.hpp"

namespace korax {

// Reads a line typed at the cursor into `buffer` and stores a zero byte behind it; returns the
// count. At most buffer.size() - 1 characters are taken: a key beyond that is not stored, not
// echoed, and sounds the bell. Every other code is stored and echoed as it is (an extended key
// stores its 0 and its scan code). Backspace erases the last character; with nothing typed it
// does nothing.
int InputLine(Korax& k, std::span<char> buffer);

}  // namespace korax
