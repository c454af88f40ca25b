// Signals: SIGTERM, SIGHUP and SIGINT end the program through the normal unwinding, SIGTSTP and
// SIGCONT hand the terminal back and take it again, SIGWINCH has the screen drawn at the new
// size, crashes restore the terminal before they take their default course.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace korax {

// Blocks SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT and SIGWINCH and reads them from a signalfd
// (without one, SIGWINCH is still noted by a handler, and the others keep their defaults); ignores
// SIGPIPE so a dead printer or pipe is a failed write; SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT call the terminal restore hook before the default action. Called before any thread
// starts (threads inherit the blocked set); safe to call again. A child started later must be
// given an empty signal mask.
void InstallSignalHandlers();

// The signalfd, readable when one of the read signals arrived, for poll(); -1 before
// InstallSignalHandlers.
int SignalWakeFd();

// The ending signal that arrived, or 0.
int PendingSignal();

// Takes in what arrived: a stop hands the terminal back, stops and takes the terminal again
// once continued (a continue after a stop we never saw takes it again too); a window change is
// noted for TakeWindowChange; an ending signal throws ProgramExit{128 + signal}, now and at
// every later call. Called by every wait and (through ThrowIfSignalledInBusyLoop) every port
// status read and send, so the program leaves from where it is, closing what it holds. True when
// what it took in changed what the terminal must show (taken back after a stop, a new window size):
// a wait then must not sleep before the screen is drawn.
bool ThrowIfSignalled();

// ThrowIfSignalled for the port's busy loops, which look many times a byte: the signals'
// descriptor is read at most once in 10 ms there (each look is a read(), and a send at
// 9600 bps would look about eight times a byte). A signal already taken in throws at once;
// a wait reads the descriptor when its poll saw it readable.
void ThrowIfSignalledInBusyLoop();

// A line going out to the drive: an ending signal that arrives is taken in, but ends the
// program only once the hold is let go (0) or `until_ns` (CLOCK_MONOTONIC) has passed, so the
// line is not cut short of its CR and no half command is left in the drive.
void HoldEndingSignals(std::int64_t until_ns);
// When a held ending signal ends the program, while one is held: a wait wakes up for it.
std::optional<std::int64_t> HeldSignalDueNs();

// True once after the terminal's window changed size (a SIGWINCH taken in): its size is worth
// reading again.
bool TakeWindowChange();

// What a crash calls to give the user the terminal back; it must be async-signal-safe enough
// to write the terminal's reset sequence. Null removes it.
void SetTerminalRestoreHook(void (*hook)());
// Does for a program about to end without unwinding what a crash does first: ends the print
// job's process group and gives the terminal back, once.
void RestoreBeforeCrash();

// A process group (a print job's lp) that a crash ends before the program dies; 0 for none.
void SetCrashKillGroup(pid_t group);

// Clears a noted signal and what waits in the signalfd; for tests only.
void ClearPendingSignalForTest();

}  // namespace korax
