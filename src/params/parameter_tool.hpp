// The parameter tool (F7): menu, drive mode with its editor, and the editor's file functions.
#pragma once

#include <cstdint>

#include "korax.hpp"

namespace korax {

// F7: returns with the terminal screen given back (a ScreenLoan) and CR in CommandBuffer[0].
void RunParameterTool(Korax& k);
// Drops what was waiting on the line, then asks for #00 to #63 one after the other; answers
// too long for a slot are cut and marked cut in the ParameterTable.
void ReadParameterSet(Korax& k);
// Writes #00 to #63, leaving out the parameters still marked cut.
void SendParameterSet(Korax& k);
// The editor's key loop; returns the byte that ended it, kEditorExitKey or kEditorSendKey: the
// scan codes of F1 and F2, compared without their 0 prefix, so ';' and '<' end it too.
inline constexpr std::uint8_t kEditorExitKey = 59;
inline constexpr std::uint8_t kEditorSendKey = 60;
std::uint8_t EditParameterSet(Korax& k);

// F3, F4 and F5 in the editor; each starts after SavedCursor was recorded.
void SaveParameterSet(Korax& k);
void CompareWithFile(Korax& k);
void PrintParameterSet(Korax& k);

// Disk mode: '2' in the menu; returns on F1.
void RunDiskMode(Korax& k);

}  // namespace korax
