// Memory that runs out ends a program as a clean failure, never by abort: one line on the
// standard error and a status of its own, whether a std::bad_alloc is caught or comes where no
// exception may pass (a destructor that allocates while the stack unwinds).
#pragma once

namespace korax {

inline constexpr int kOutOfMemoryStatus = 71;  // EX_OSERR

// "PROGRAM: out of memory" on the standard error, written without allocating. `program` is a
// string that lives as long as the program.
void TellOutOfMemory(const char* program);

// From here on, a std::bad_alloc that nothing catches ends the program with
// kOutOfMemoryStatus, after what a crash does first (the terminal given back, a print job
// ended); any other uncaught exception still aborts.
void EndCleanlyWhenMemoryRunsOut(const char* program);

}  // namespace korax
