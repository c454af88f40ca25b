// The parameter set on its pages: the labels, the three pages, the undo copy.
#pragma once

#include <string_view>

#include "editor/edit_page.hpp"
#include "korax.hpp"

namespace korax {

inline constexpr int kParameterPages = 3;
inline constexpr int kPageRows = kEditRows;
inline constexpr int kValueColumn = 25;

// The screen label of parameter n: "# 0=" ... "#63=" ("" outside 0-63).
std::string_view ParameterLabel(int n);
// Page p (1-3) showing parameter n, and the row it stands on.
int PageOfParameter(int n);
int RowOfParameter(int n);
// The parameter on row r of page p, or -1 when that row holds none.
int ParameterAt(int page, int row);

void ShowParameterPage(Korax& k, int page);
void TakeUndoCopy(Korax& k);
void RestoreUndoCopy(Korax& k);

}  // namespace korax
