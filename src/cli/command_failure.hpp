// How a fleet command ends when it cannot do its job: one line for the standard error and an
// exit status of its own for each kind of failure, so a script can tell them apart.
#pragma once

#include <string>

namespace korax {

inline constexpr int kCommandDone = 0;       // saved, the same, all match, no report
inline constexpr int kCommandNo = 1;         // different, refused, the drive interrupted
inline constexpr int kCommandUsage = 2;      // a bad option or argument (as the program's own)
inline constexpr int kCommandNoDevice = 3;   // the serial device is missing, not ours, in use, lost
inline constexpr int kCommandNoAnswer = 4;   // no answer in time, not as a value, out of step
inline constexpr int kCommandFileError = 5;  // a file cannot be read or written
inline constexpr int kCommandNoRecord = 6;   // the file has no record of that serial number
inline constexpr int kCommandInternalError = 70;  // a fault of the program's own, as korax's

// Thrown by a command; the session prints "korax: " and the message and exits with `status`.
struct CommandFailure {
  int status;
  std::string message;
};

[[noreturn]] inline void Fail(int status, std::string message) {
  throw CommandFailure{status, std::move(message)};
}

}  // namespace korax
