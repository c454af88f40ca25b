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
  DriveLine& drive;
  TransferLog& log;
  const InterruptionReport& interrupted;
  int line = 0;  // lines sent completely so far
};

// Takes the drive's line in up to its CR or one second after its first byte, then reports it.
// Its characters are neither shown nor kept.
void HandleAnswer(Transfer& t) {
  DriveLine& line = t.drive;
  const std::uint32_t first_tick = ElapsedTicks(line);
  std::uint16_t received = PortReceive(line);
  {
    const Deadline deadline(line.idle, TickStartNs(first_tick + kFirstTimedOutTick));
    // The whole result is compared: a CR that came with a line error does not end the answer.
    while (received != kCr && !AnswerTimedOut(first_tick, ElapsedTicks(line))) {
      if (PortStatus(line) & kDataReady) received = PortReceive(line);
      PollKeys(line);
    }
  }
  // Taking in a report is progress: the keyboard poll before the next send must not take the
  // transfer for an idle loop and sleep while the transmitter stands free.
  line.idle.Progress();
  t.interrupted(t.line);
  std::array<char, kReportChars> text{};
  std::snprintf(text.data(), text.size(), "E-S at line %d", t.line);
  t.log.Report(text.data());
}

// Waits for the transmitter; an answer that comes in meanwhile is handled and ends the wait
// (the send that follows then waits by itself).
void WaitWatchingAnswers(Transfer& t) {
  DriveLine& line = t.drive;
  std::uint16_t status = PortStatus(line);
  while ((status & kTransmitterFree) == 0) {
    PollKeys(line);
    if (PortStatus(line) & kDataReady) {
      HandleAnswer(t);
      return;
    }
    status = PortStatus(line);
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

}  // namespace

bool SendWholeFile(Korax& k, std::string_view name) {
  const std::string path = DosPath(k.disk, name);
  DosTextReader file(k.disk, path);
  if (!file.IsOpen()) {
    ShowTransferMessage(k, "Cannot open the file!");
    return false;
  }
  // The lines, for the progress beside the screen (0 when the file cannot be read again):
  // reading it once more at disk speed costs nothing next to sending it at the line's speed.
  DosTextReader counted(k.disk, path);
  const std::uint32_t lines = CountLines(counted);
  counted.Close();
  const WholeFileSent sent = SendFileLines(k.line, k.disk, file, lines, [&k](int line) {
    k.screen.MoveCursor(kTransferColumn, kTransferMessageRow);
    StdPrint(k, "E-S at line %d", line);
  });
  ShowEnd(k, sent.lost, sent.lines, sent.log_whole);
  return true;
}

WholeFileSent SendFileLines(DriveLine& line, Disk& disk, DosTextReader& file,
                            std::uint32_t total_lines, const InterruptionReport& interrupted) {
  WorkProgress progress(line, Work::kSendingFile, total_lines);
  // The transfer does not depend on its log: one that cannot be kept is reported at the end.
  TransferLog log(disk);
  Transfer t{line, log, interrupted};
  const std::uint32_t losses = LineLosses(line);
  // Once the line is lost nothing more goes out: the drive must not get the rest of the file
  // behind a gap. A line that is down already sends nothing.
  bool lost = LineLostSince(line, losses);
  if (!lost) {
    SendAsLines(line, file, [&](std::uint8_t byte) {
      WaitWatchingAnswers(t);
      PollKeys(line);
      PortSend(line, byte);
      // A CR that went to a lost line may not have reached the drive: it is not counted.
      lost = LineLostSince(line, losses);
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
