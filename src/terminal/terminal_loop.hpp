// The main loop: answers shown as they come, command lines typed and sent, and the function and
// cursor keys dispatched at the start of a line.
#pragma once

#include <cstdint>
#include <span>

#include "korax.hpp"

namespace korax {

// The longest line a user can type: the CR takes the 40th byte of CommandBuffer.
inline constexpr int kMaxLineCharacters = static_cast<int>(kLineBytes) - 1;

// Entered with the cursor at the start of the command line; ends only by F1 or Ctrl-Break.
[[noreturn]] void TerminalLoop(Korax& k);

// Writes an answer's bytes on the answer line and clears the rest of it. The bytes stay on
// row 10: a line feed, or a backspace at the line's start, would take the cursor off it.
void ShowAnswer(Korax& k, std::span<const std::uint8_t> answer);

}  // namespace korax
