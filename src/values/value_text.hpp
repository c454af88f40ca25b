// Values in their fixed slots: the characters before the CR, and copying a value.
#pragma once

#include <string_view>

#include "values/value_table.hpp"

namespace korax {

// The characters of a value before its CR.
std::string_view ValueChars(const ValueText& value);
// Copies a value up to and including its first CR; a slot without a CR gets one at its end.
void CopyValueText(const ValueText& from, ValueText& to);

}  // namespace korax
