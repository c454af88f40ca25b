// The data table's three pages: which entry a row stands for, the labels, and drawing a page.
#pragma once

#include <string_view>

#include "editor/edit_page.hpp"
#include "korax.hpp"

namespace korax {

inline constexpr int kDataPages = 3;
inline constexpr int kDataPageRows = kEditRows;
inline constexpr int kDataLabelColumn = 2;
inline constexpr int kDataValueColumn = 12;

// The entry on row r of page p, or -1 when that row holds none.
int DataEntryAt(int page, int row);
// The lowest row the cursor may reach on a page: the row of its last entry (22, 22, 4).
int LowestDataRow(int page);
// "#DTPT[ 5]=": ten characters.
std::string_view DataLabel(int entry);

// Draws the page in 0x1F and leaves the cursor at the value column of row 1.
void ShowDataPage(Korax& k, int page);

}  // namespace korax
