// The note on row 24 that names the values cut on reading.
#pragma once

#include <span>
#include <string_view>

#include "korax.hpp"

namespace korax {

// `lead`, then each slot marked cut named as `label` and its two digits ("#09", "#DTPT=05") as
// far as `room` characters hold them, the rest counted ("and 5 more"); empty when no slot is
// cut. The text is kept in `text`, and never longer than it holds short of a zero byte.
std::string_view CutNoteText(std::span<const bool> cut, std::string_view label,
                             std::string_view lead, std::size_t room, std::span<char> text);

// The same note for a save, which keeps the values as they are shown.
inline constexpr std::string_view kSavedCutLead = "Cut values saved:";

// When any slot is marked cut, says so on row 24, naming the slots as far as the row holds
// them. The cursor is left behind the note.
void NoteCutValues(Korax& k, std::span<const bool> cut, std::string_view label);

// Why the values read are held back from F2, on row 24 after a read: the read was out of step
// with the drive (every slot is held back then), or else the values cut (NoteCutValues).
void NoteHeldValues(Korax& k, std::span<const bool> cut, std::string_view label);
// The note a save puts in front of its report, within `room`: the read was out of step, or
// the values saved cut (kSavedCutLead); empty when neither.
std::string_view SavedHeldText(const Korax& k, std::span<const bool> cut, std::string_view label,
                               std::size_t room, std::span<char> text);

}  // namespace korax
