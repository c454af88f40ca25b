// Blocking calls that an ending signal still ends. The signals are read from a signalfd, which
// interrupts nothing: a write into a pipe that nobody reads, or the open of a FIFO that waits
// for its reader, would hold the program for as long as the other side likes. While such a call
// runs, a timer cuts it every 100 ms so the signals are looked at and the call tried again.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace korax {

// Whether an ending signal has come (SIGTERM, SIGINT, SIGHUP): taken in from the signals'
// descriptor as every wait does, without throwing; the next wait then ends the program.
bool EndingSignalCame();

// Writes all of `bytes` to `fd`, however long its reader takes. False after an error (errno
// says which; a reader that went away is EPIPE) or once an ending signal came.
bool WriteUntilStopped(int fd, std::string_view bytes);

// open(2) for a file that may block the open (a FIFO without a reader yet). -1 with errno after
// an error, and with EINTR once an ending signal came.
int OpenUntilStopped(const char* path, int flags, mode_t mode);

}  // namespace korax
