// The two ways a file goes to the drive: one record's body of a parameter file, or the whole
// file with the drive's interruptions logged.
#pragma once

#include <functional>
#include <string_view>

#include "korax.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

// Where the transfer writes on the terminal screen.
inline constexpr int kTransferColumn = 30;
inline constexpr int kTransferPromptRow = 12;
inline constexpr int kTransferMessageRow = 13;
inline constexpr std::uint8_t kTransferRed = 4;
inline constexpr std::uint8_t kTransferBlue = 1;

// The transfer log, created anew in the current directory for every whole-file transfer.
inline constexpr std::string_view kTransferLogName = "TELK.ERR";

// Shows a message at column 30 of row 13 in red, then sets blue for what follows.
void ShowTransferMessage(Korax& k, std::string_view message);

// Each returns false when the transfer ended without sending (the file or the record was not
// there) and, in record mode, when the line was lost; the message has then been shown. A
// whole-file transfer reports a lost line, with the line it reached, and a log it could not
// keep on row 13 itself and finishes as any transfer does.
bool SendRecordBody(Korax& k, std::string_view name);
bool SendWholeFile(Korax& k, std::string_view name);

// The two transfers without the screen, on a file opened already.
// Record mode from the read position behind the record's header line to the next header
// line; false when the line was lost during the send or is down.
bool SendRecordLines(Korax& k, DosTextReader& file);
// Whole-file mode, with TELK.ERR made anew, its progress told over `total_lines`; `interrupted`
// is told the line of each report of the drive before the report goes into the log.
struct WholeFileSent {
  int lines = 0;          // lines sent completely
  bool lost = false;      // the line was lost and the rest of the file not sent
  bool log_whole = true;  // TELK.ERR holds every report
};
using InterruptionReport = std::function<void(int line)>;
WholeFileSent SendFileLines(Korax& k, DosTextReader& file, std::uint32_t total_lines,
                            const InterruptionReport& interrupted);

}  // namespace korax
