// The note on row 24 that names the values cut on reading.
#pragma once

#include <span>
#include <string_view>

#include "korax.hpp"

namespace korax {

// When any slot is marked cut, says so on row 24, naming each slot as `label` and its two
// digits ("#09", "#DTPT=05") as far as the row holds them. The cursor is left behind the note.
void NoteCutValues(Korax& k, std::span<const bool> cut, std::string_view label);

}  // namespace korax
