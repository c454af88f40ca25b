// The send step of the terminal loop.
#include "terminal/sent_line.hpp"

#include <algorithm>
#include <array>

#include "link/bit_rate_command.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "terminal/terminal_screen.hpp"

namespace korax {

namespace {

// Row 6's notice of a bit-rate command.
const char* BitRateMessage(LineSettings settings) {
  if (settings == k9600Bps) return "Baud Rate Change to 9600bps";
  if (settings == k4800Bps) return "Baud Rate Change to 4800bps";
  return "Baud Rate Change to 1200bps";
}

void SendIntoHistory(Korax& k, int last) {
  k.HistoryIndex = (k.HistoryIndex + 1) % static_cast<int>(kHistorySlots);
  LineBuffer& slot = k.HistoryRing[static_cast<std::size_t>(k.HistoryIndex)];
  const LineGoingOut going(
      k.line, static_cast<std::size_t>(std::clamp(last + 1, 0, static_cast<int>(kLineBytes))));
  for (int i = 0; i <= last && i < static_cast<int>(kLineBytes); ++i) {
    const std::uint8_t byte = k.line.CommandBuffer[static_cast<std::size_t>(i)];
    SendByte(k.line, byte);
    slot[static_cast<std::size_t>(i)] = byte;
  }
}

// Every colon in turn sets the prefix, so the last one decides.
void FollowAxisPrefix(Korax& k, int last) {
  for (int i = 0; i <= last && i < static_cast<int>(kLineBytes); ++i) {
    if (k.line.CommandBuffer[static_cast<std::size_t>(i)] != ':') continue;
    // A prefix holds at most the 40 bytes of a line, and AxisPrefix has room for them and the
    // terminator.
    for (int j = 0; j <= i; ++j) {
      k.AxisPrefix[static_cast<std::size_t>(j)] =
          static_cast<char>(k.line.CommandBuffer[static_cast<std::size_t>(j)]);
    }
    k.AxisPrefix[static_cast<std::size_t>(i) + 1] = '\0';
    ShowAxisPrefix(k);
  }
}

}  // namespace

void SendLine(Korax& k, int last) {
  SendIntoHistory(k, last);
  FollowAxisPrefix(k, last);
  if (const std::optional<LineSettings> settings =
          BitRateCommandSettings(k.line.CommandBuffer, last)) {
    ShowRowSixMessage(k, BitRateMessage(*settings));
    // The drive switches after the CR; so must we, but not before its last bit has gone.
    WaitShiftEmpty(k.line);
    PortInit(k.line, *settings);
  }
  k.screen.MoveCursor(kAnswerLine);
  k.screen.ClearToEol();
  k.screen.MoveCursor(kCommandLine);
}

}  // namespace korax
