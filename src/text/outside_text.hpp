// Text from outside the program (a path, an argument, a device's name, another program's words)
// made fit to print on a terminal or standard error: every control character shown as \xNN and
// never written, so no name can move the cursor, retitle the window or hide what stands before it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korax {

// The text with each byte of a control character written as "\x" and two lower-case hex digits:
// C0 (0x00-0x1F), DEL, C1 as a UTF-8 character (U+0080-U+009F, "\xc2\x9b") and the bytes
// 0x80-0x9F that stand outside any UTF-8 character (a raw 0x9B is CSI to an 8-bit terminal).
// Everything else stays as it is. At most `limit` bytes come out, never half an escape or half a
// character. Applied twice it changes nothing more.
std::string TerminalSafe(std::string_view text, std::size_t limit = std::string::npos);

}  // namespace korax
