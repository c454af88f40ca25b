// Why values read from the drive are held back from F2, as the notes on row 24 say it: the read
// was out of step with the drive (every value is held back then), or values were cut on reading,
// named by their numbers as far as the row holds them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "link/drive_line.hpp"
#include "values/value_table.hpp"

namespace korax {

// `lead`, then each value marked cut named by its number ("#09", "#DTPT=05") as far as `room`
// characters hold them, the rest counted ("and 5 more"); empty when none is cut. The text is
// kept in `text`, and never longer than it holds short of a zero byte.
std::string_view CutNoteText(const ValueTable& table, std::string_view lead, std::size_t room,
                             std::span<char> text);

// The note after a read, within `room`: the read was out of step (`step`), or the values cut;
// empty when neither.
std::string_view HeldNoteText(const LineStep& step, const ValueTable& table, std::size_t room,
                              std::span<char> text);
// The note a save puts in front of its report, within `room`: the read was out of step, or the
// values saved cut (kSavedCutLead); empty when neither.
inline constexpr std::string_view kSavedCutLead = "Cut values saved:";
std::string_view SavedHeldText(const LineStep& step, const ValueTable& table, std::size_t room,
                               std::span<char> text);

}  // namespace korax
