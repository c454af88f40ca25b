// Whole-file mode: every character of the file to the drive as fast as the line takes it.
// Whatever the drive sends meanwhile is an error report, logged with the number of lines sent
// completely before it.
#include <cstdio>

#include "console/console.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "records/dos_name.hpp"
#include "records/dos_text_file.hpp"
#include "transfer/transfer_modes.hpp"

namespace korax {

namespace {

struct Transfer {
  Korax& k;
  DosTextWriter& log;
  int line = 0;  // lines sent completely so far
};

// Takes the drive's line in up to its CR or one second after its first byte, then reports it.
// Its characters are neither shown nor kept.
void HandleAnswer(Transfer& t) {
  Korax& k = t.k;
  const std::uint32_t first_tick = ElapsedTicks(k);
  std::uint16_t received = PortReceive(k);
  k.wake_tick = first_tick + kFirstTimedOutTick;
  // The whole result is compared: a CR that came with a line error does not end the answer.
  while (received != kCr && !AnswerTimedOut(first_tick, ElapsedTicks(k))) {
    if (PortStatus(k) & kDataReady) received = PortReceive(k);
    KeyWaiting(k);
  }
  k.wake_tick.reset();
  // Taking in a report is progress on the line: the keyboard poll before the next send must
  // not take the transfer for an idle loop and sleep while the transmitter stands free.
  ++k.line_activity;
  k.screen.MoveCursor(kTransferColumn, kTransferMessageRow);
  StdPrint(k, "E-S at line %d", t.line);
  if (t.log.IsOpen()) {
    std::array<char, 32> text{};
    const int n = std::snprintf(text.data(), text.size(), "E-S at line %d\n", t.line);
    if (n > 0) t.log.Write(std::string_view(text.data(), static_cast<std::size_t>(n)));
  }
}

// Waits for the transmitter; an answer that comes in meanwhile is handled and ends the wait
// (the send that follows then waits by itself).
void WaitWatchingAnswers(Transfer& t) {
  Korax& k = t.k;
  std::uint16_t status = PortStatus(k);
  while ((status & kTransmitterFree) == 0) {
    KeyWaiting(k);
    if (PortStatus(k) & kDataReady) {
      HandleAnswer(t);
      return;
    }
    status = PortStatus(k);
  }
}

}  // namespace

bool SendWholeFile(Korax& k, std::string_view name) {
  DosTextReader file(DosPath(k, name));
  if (!file.IsOpen()) {
    ShowTransferMessage(k, "Cannot open the file!");
    return false;
  }
  // The transfer does not depend on its log: a log that cannot be created is left out.
  DosTextWriter log;
  log.OpenFile(DosPath(k, kTransferLogName));
  Transfer t{k, log};
  const std::uint32_t losses = LineLosses(k);
  for (int c = file.Get(); c != kEndOfFile; c = file.Get()) {
    const auto byte = static_cast<std::uint8_t>(c == kLf ? kCr : c);
    WaitWatchingAnswers(t);
    KeyWaiting(k);
    PortSend(k, byte);
    if (byte == kCr) ++t.line;
  }
  log.Close();
  return SentOverALiveLine(k, losses);
}

}  // namespace korax
