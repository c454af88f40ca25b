// Signals: SIGTERM, SIGHUP and SIGINT end the program through the normal unwinding, crashes restore
// the terminal before they take their default course.
#pragma once

#include <sys/types.h>

namespace korax {

// Installs the handlers: SIGTERM, SIGHUP and SIGINT are noted (and wake the waiter), SIGPIPE is
// ignored so a dead printer pipe is a failed write, and SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT call the terminal restore hook before the default action. Safe to call again.
void InstallSignalHandlers();

// A descriptor that becomes readable when one of those arrives, for poll(); -1 before
// InstallSignalHandlers.
int SignalWakeFd();

// The terminating signal that arrived, or 0.
int PendingSignal();

// Throws ProgramExit{128 + signal} once one of them arrived. Called by every wait and
// every port status read, so the program leaves from where it is, closing what it holds.
void ThrowIfSignalled();

// What a crash calls to give the user the terminal back; it must be async-signal-safe enough
// to write the terminal's reset sequence. Null removes it.
void SetTerminalRestoreHook(void (*hook)());

// A process group (a print job's lp) that a crash ends before the program dies; 0 for none.
void SetCrashKillGroup(pid_t group);

// Clears a noted signal; for tests only.
void ClearPendingSignalForTest();

}  // namespace korax
