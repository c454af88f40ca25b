// The parameter set: the 64 values and their undo copy, the labels and names, the three pages,
// and the row highlight that both editors use.
#pragma once

#include <span>
#include <string_view>

#include "korax.hpp"

namespace korax {

inline constexpr int kParameterPages = 3;
inline constexpr int kPageRows = 22;
inline constexpr int kValueColumn = 25;

// The name of parameter n ("" when it has none).
std::string_view ParameterName(int n);
// The screen label of parameter n: "# 0=" ... "#63=" ("" outside 0-63).
std::string_view ParameterLabel(int n);
// Page p (1-3) showing parameter n, and the row it stands on.
int PageOfParameter(int n);
int RowOfParameter(int n);
// The parameter on row r of page p, or -1 when that row holds none.
int ParameterAt(int page, int row);

void ShowParameterPage(Korax& k, int page);
void HighlightRow(Korax& k, int row);
// An editor's echo on its highlighted row: the byte (a character or a backspace) written in
// white on green, the rest of the row cleared in the same colours, then white on blue again.
void WriteOnCursorRow(Korax& k, std::uint8_t byte);
void UnhighlightRow(Korax& k, int row);
void TakeUndoCopy(Korax& k);
void RestoreUndoCopy(Korax& k);

// Copies a value up to and including its first CR; a slot without a CR gets one at its end.
void CopyValueText(const ValueText& from, ValueText& to);
// The characters of a value before its CR.
std::string_view ValueChars(const ValueText& value);
// Stores an answer of `length` characters from AnswerBuffer in a slot, cut to the 11 that fit;
// true when it was cut.
bool StoreAnswer(const Korax& k, int length, ValueText& slot);
// When any slot is marked cut, says so on row 24, naming each slot as `label` and its two
// digits ("#09", "#DTPT=05") as far as the row holds them. The cursor is left behind the note.
void NoteCutValues(Korax& k, std::span<const bool> cut, std::string_view label);

}  // namespace korax
