// Values in their fixed slots: the characters before the CR, copying a value, and an answer
// from the drive stored in a slot.
#pragma once

#include <string_view>

#include "korax.hpp"

namespace korax {

// The characters of a value before its CR.
std::string_view ValueChars(const ValueText& value);
// Copies a value up to and including its first CR; a slot without a CR gets one at its end.
void CopyValueText(const ValueText& from, ValueText& to);
// Stores an answer of `length` characters from AnswerBuffer in a slot, cut to the 11 that fit;
// true when it was cut.
bool StoreAnswer(const Korax& k, int length, ValueText& slot);

}  // namespace korax
