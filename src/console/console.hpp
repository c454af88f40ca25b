// The console operations that involve more than the screen: the keyboard (with Ctrl-Break and
// idle waiting), and the standard streams, which follow the screen into graphics mode.
#pragma once

#include <cstdint>

#include "korax.hpp"

namespace korax {

// Makes every wait on the program's line poll the keyboard through KeyWaiting, and long file
// work check for Ctrl-Break through CheckBreak, as every other wait of the program does. Done
// once, when the program's state is made, before anything waits.
void ConnectKeyboard(Korax& k);

// True when a key byte is waiting; does not take it. Ctrl-Break is honoured here. When the
// program polls without anything having changed since the last poll, the screen is shown and
// the program sleeps until something can happen.
bool KeyWaiting(Korax& k);
// One key byte without echo; waits for it.
std::uint8_t ReadKey(Korax& k);
// One key byte, written with WriteChar.
std::uint8_t ReadKeyEcho(Korax& k);

// Formatted text through the standard output stream: a teletype at the hardware cursor on the
// text screen, or on the graphics screen's overlay while graphics are on.
void StdPrint(Korax& k, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same without the Ctrl-Break check; for the break message itself.
void StdPrintRaw(Korax& k, const char* text);

// One value from the standard input stream, line-edited with echo and ended by Enter.
// Returns false (value unchanged) when the line holds no number.
bool StdScanLong(Korax& k, std::int32_t& value);  // "%D"
bool StdScanFloat(Korax& k, float& value);        // "%f"

// For loops that wait on something other than a key or the line (a lock that another session
// holds, a long file): sleeps up to `ticks` (0: not at all) and honours Ctrl-Break and the stop
// signals, as every wait does.
void CheckBreak(Korax& k, std::uint32_t ticks = 0);

// The handler the platform calls for Ctrl-Break; set by start-up. Without one, Ctrl-Break ends
// the program quietly with status 130. Either way it does not return.
void InstallBreakHandler(Korax& k, void (*handler)(Korax&));
[[noreturn]] void HonourBreak(Korax& k);

}  // namespace korax
