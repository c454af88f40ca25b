// The send step of the terminal loop.
#include "terminal/sent_line.hpp"

#include <algorithm>
#include <array>

#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "terminal/terminal_screen.hpp"

namespace korax {

namespace {

struct BitRateCommand {
  char letter;  // upper case; the lower case works alike
  const char* message;
  LineSettings settings;
};

constexpr std::array<BitRateCommand, 3> kBitRateCommands{{
    {'H', "Baud Rate Change to 9600bps", k9600Bps},
    {'M', "Baud Rate Change to 4800bps", k4800Bps},
    {'L', "Baud Rate Change to 1200bps", k1200Bps},
}};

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

const BitRateCommand* FindBitRateCommand(const Korax& k, int last) {
  const LineBuffer& line = k.line.CommandBuffer;
  if (last != 2 || (line[0] != 'B' && line[0] != 'b') || line[2] != kCr) return nullptr;
  for (const BitRateCommand& command : kBitRateCommands) {
    const auto upper = static_cast<std::uint8_t>(command.letter);
    if (line[1] == upper || line[1] == upper + ('a' - 'A')) return &command;
  }
  return nullptr;
}

}  // namespace

void SendLine(Korax& k, int last) {
  SendIntoHistory(k, last);
  FollowAxisPrefix(k, last);
  if (const BitRateCommand* command = FindBitRateCommand(k, last)) {
    ShowRowSixMessage(k, command->message);
    // The drive switches after the CR; so must we, but not before its last bit has gone.
    WaitShiftEmpty(k.line);
    PortInit(k.line, command->settings);
  }
  k.screen.MoveCursor(kAnswerLine);
  k.screen.ClearToEol();
  k.screen.MoveCursor(kCommandLine);
}

}  // namespace korax
