// The F6 dialog's two ways a file goes to the drive: one record's body of a parameter file, or
// the whole file with the drive's interruptions logged; their places on the terminal screen.
#pragma once

#include <string_view>

#include "korax.hpp"
#include "transfer/file_sending.hpp"

namespace korax {

// Where the transfer writes on the terminal screen.
inline constexpr int kTransferColumn = 30;
inline constexpr int kTransferPromptRow = 12;
inline constexpr int kTransferMessageRow = 13;
inline constexpr std::uint8_t kTransferRed = 4;
inline constexpr std::uint8_t kTransferBlue = 1;

// Shows a message at column 30 of row 13 in red, then sets blue for what follows.
void ShowTransferMessage(Korax& k, std::string_view message);

// Each returns false when the transfer ended without sending (the file or the record was not
// there) and, in record mode, when the line was lost; the message has then been shown. A
// whole-file transfer reports a lost line, with the line it reached, and a log it could not
// keep on row 13 itself and finishes as any transfer does.
bool SendRecordBody(Korax& k, std::string_view name);
bool SendWholeFile(Korax& k, std::string_view name);

}  // namespace korax
