// The drive's monitor command: "MON" starts a stream of position answers that goes on until the
// drive takes its next line, whatever that line is. How another stream stops is not known here.
#pragma once

#include <string_view>

namespace korax {

// Whether `command` starts the stream that any next line ends (in any case, as the drive reads it).
bool StreamEndsAtNextLine(std::string_view command);

}  // namespace korax
