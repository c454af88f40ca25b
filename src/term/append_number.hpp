// Decimal numbers in terminal sequences (cursor places, colour numbers), appended digit by
// digit: the painter writes many of them per frame.
#pragma once

#include <string>

namespace korax {

// Appends `value` in decimal; a negative value, which no sequence takes, is written as 0.
inline void AppendNumber(int value, std::string& out) {
  if (value < 0) value = 0;
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace korax
