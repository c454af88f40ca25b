// Whole-file mode: every character of the file to the drive as fast as the line takes it.
// Whatever the drive sends meanwhile is an error report, logged with the number of lines sent
// completely before it.
#include <cstdio>

#include "console/console.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "link/work_progress.hpp"
#include "records/dos_name.hpp"
#include "records/dos_text_file.hpp"
#include "transfer/file_lines.hpp"
#include "transfer/transfer_log.hpp"
#include "transfer/transfer_modes.hpp"

namespace korax {

namespace {

// Room for the longest report or message with any line number.
constexpr std::size_t kReportChars = 64;

struct Transfer {
  Korax& k;
  TransferLog& log;
  const InterruptionReport& interrupted;
  int line = 0;  // lines sent completely so far
};

// Takes the drive's line in up to its CR or one second after its first byte, then reports it.
// Its characters are neither shown nor kept.
void HandleAnswer(Transfer& t) {
  Korax& k = t.k;
  const std::uint32_t first_tick = ElapsedTicks(k.line);
  std::uint16_t received = PortReceive(k.line);
  {
    const Deadline deadline(k.line.idle, TickStartNs(first_tick + kFirstTimedOutTick));
    // The whole result is compared: a CR that came with a line error does not end the answer.
    while (received != kCr && !AnswerTimedOut(first_tick, ElapsedTicks(k.line))) {
      if (PortStatus(k.line) & kDataReady) received = PortReceive(k.line);
      KeyWaiting(k);
    }
  }
  // Taking in a report is progress: the keyboard poll before the next send must not take the
  // transfer for an idle loop and sleep while the transmitter stands free.
  k.line.idle.Progress();
  t.interrupted(t.line);
  std::array<char, kReportChars> text{};
  std::snprintf(text.data(), text.size(), "E-S at line %d", t.line);
  t.log.Report(text.data());
}

// Waits for the transmitter; an answer that comes in meanwhile is handled and ends the wait
// (the send that follows then waits by itself).
void WaitWatchingAnswers(Transfer& t) {
  Korax& k = t.k;
  std::uint16_t status = PortStatus(k.line);
  while ((status & kTransmitterFree) == 0) {
    KeyWaiting(k);
    if (PortStatus(k.line) & kDataReady) {
      HandleAnswer(t);
      return;
    }
    status = PortStatus(k.line);
  }
}

// Row 13 after the transfer when it did not end as it should: the line was lost (where), or
// the log could not be kept. Cleared first, so no digit of a longer report is left behind.
void ShowEnd(Korax& k, bool lost, int line, bool log_whole) {
  if (!lost && log_whole) return;
  std::array<char, kReportChars> text{};
  if (!lost) {
    std::snprintf(text.data(), text.size(), "TELK.ERR not written!");
  } else if (log_whole) {
    std::snprintf(text.data(), text.size(), "Line lost at line %d: file not sent whole!", line);
  } else {
    std::snprintf(text.data(), text.size(), "Line lost at line %d; TELK.ERR not written!", line);
  }
  k.screen.SetForeground(kTransferRed);
  k.screen.MoveCursor(kTransferColumn, kTransferMessageRow);
  k.screen.ClearToEol();
  ShowTransferMessage(k, text.data());
}

// The lines the file goes out as (a last line without its line end counts), for the progress
// beside the screen; 0 when it cannot be read again. Reading the file once more at disk speed
// costs nothing next to sending it at the line's speed.
std::uint32_t CountLines(Korax& k, const std::string& path) {
  DosTextReader file(k.disk, path);
  std::uint32_t lines = 0;
  int last = kLf;
  for (int c = file.Get(); c != kEndOfFile; c = file.Get()) {
    if (c == kLf) ++lines;
    last = c;
  }
  return last == kLf ? lines : lines + 1;
}

}  // namespace

bool SendWholeFile(Korax& k, std::string_view name) {
  const std::string path = DosPath(k.disk, name);
  DosTextReader file(k.disk, path);
  if (!file.IsOpen()) {
    ShowTransferMessage(k, "Cannot open the file!");
    return false;
  }
  const WholeFileSent sent = SendFileLines(k, file, CountLines(k, path), [&k](int line) {
    k.screen.MoveCursor(kTransferColumn, kTransferMessageRow);
    StdPrint(k, "E-S at line %d", line);
  });
  ShowEnd(k, sent.lost, sent.lines, sent.log_whole);
  return true;
}

WholeFileSent SendFileLines(Korax& k, DosTextReader& file, std::uint32_t total_lines,
                            const InterruptionReport& interrupted) {
  WorkProgress progress(k.line, Work::kSendingFile, total_lines);
  // The transfer does not depend on its log: one that cannot be kept is reported at the end.
  TransferLog log(k);
  Transfer t{k, log, interrupted};
  const std::uint32_t losses = LineLosses(k.line);
  // Once the line is lost nothing more goes out: the drive must not get the rest of the file
  // behind a gap. A line that is down already sends nothing.
  bool lost = LineLostSince(k.line, losses);
  if (!lost) {
    SendAsLines(k, file, [&](std::uint8_t byte) {
      WaitWatchingAnswers(t);
      KeyWaiting(k);
      PortSend(k.line, byte);
      // A CR that went to a lost line may not have reached the drive: it is not counted.
      lost = LineLostSince(k.line, losses);
      if (byte == kCr && !lost) ++t.line;
      progress.Done(static_cast<std::uint32_t>(t.line));
      return !lost;
    });
  }
  if (lost) {
    std::array<char, kReportChars> text{};
    std::snprintf(text.data(), text.size(), "Line lost at line %d", t.line);
    log.Report(text.data());
  }
  return {t.line, lost, log.Finish()};
}

}  // namespace korax
