// A file sent to the drive without the screen, on a file opened already: one record's body of
// a parameter file, or the whole file with the drive's interruptions logged in TELK.ERR. The
// F6 dialog and the send command both send through these.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "disk/disk.hpp"
#include "link/drive_line.hpp"
#include "records/dos_text_file.hpp"

namespace korax {

// The transfer log, created anew in the current directory for every whole-file transfer.
inline constexpr std::string_view kTransferLogName = "TELK.ERR";

// Record mode from the read position behind the record's header line to the next header
// line; false when the line was lost during the send or is down.
bool SendRecordLines(DriveLine& line, DosTextReader& file);

// Whole-file mode, with TELK.ERR made anew on the disk, its progress told over `total_lines`;
// `interrupted` is told the line of each report of the drive before the report goes into the
// log.
struct WholeFileSent {
  int lines = 0;          // lines sent completely
  bool lost = false;      // the line was lost and the rest of the file not sent
  bool log_whole = true;  // TELK.ERR holds every report
};
using InterruptionReport = std::function<void(int line)>;
WholeFileSent SendFileLines(DriveLine& line, Disk& disk, DosTextReader& file,
                            std::uint32_t total_lines, const InterruptionReport& interrupted);

}  // namespace korax
