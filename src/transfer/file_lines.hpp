// What a transfer sends, line by line: each line feed the line's CR, a last line without one
// ended by a CR all the same (never left half in the drive, glued to whatever comes next), the
// axis address ahead of every line, and each line one LineGoingOut, so a stop signal lets it
// finish. A line is read ahead a piece at a time; a line longer than a piece goes out in
// pieces, all of one LineGoingOut.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "link/drive_exchange.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

inline constexpr std::size_t kFileLinePiece = 256;

// `source.Get()` gives the text's characters (kEndOfFile at its end); `send(byte)` puts one
// byte on the line by the transfer's own rule and says whether to go on. False when a send
// said to stop.
template <typename Source, typename Send>
bool SendAsLines(DriveLine& line, Source& source, Send send) {
  std::array<std::uint8_t, kFileLinePiece> piece{};
  std::optional<LineGoingOut> going;  // while a line is part way out
  for (bool at_end = false; !at_end;) {
    std::size_t length = 0;
    bool ends = false;
    while (length < piece.size()) {
      const int c = source.Get();
      if (c == kEndOfFile) {
        at_end = true;
        ends = going.has_value() || length > 0;
        if (ends) piece[length++] = kCr;
        break;
      }
      piece[length++] = static_cast<std::uint8_t>(c == kLf ? kCr : c);
      if (c == kLf) {
        ends = true;
        break;
      }
    }
    if (length == 0) break;
    if (going) {
      going->More(length);
    } else {
      const std::span<const std::uint8_t> address = LineAddress(line);
      going.emplace(line, address.size() + length);
      for (const std::uint8_t byte : address) {
        if (!send(byte)) return false;
      }
    }
    for (const std::uint8_t byte : std::span(piece).first(length)) {
      if (!send(byte)) return false;
    }
    if (ends) going.reset();
  }
  return true;
}

// The lines `source` (as above) goes out as: every line feed ends one, and a last line without
// one is a line too.
template <typename Source>
std::uint32_t CountLines(Source& source) {
  std::uint32_t lines = 0;
  int last = kLf;
  for (int c = source.Get(); c != kEndOfFile; c = source.Get()) {
    if (c == kLf) ++lines;
    last = c;
  }
  return last == kLf ? lines : lines + 1;
}

}  // namespace korax
