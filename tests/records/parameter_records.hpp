// Parameter records for the tests: values into the table, and record text as the save writes
// it.
#pragma once

#include <functional>
#include <string>

#include "korax.hpp"
#include "support/fake_platform.hpp"

namespace korax::testing {

inline void SetValue(Korax& k, int n, const std::string& text) {
  ValueText& slot = k.ParameterTable[static_cast<std::size_t>(n)];
  std::copy(text.begin(), text.end(), slot.begin());
  slot[text.size()] = kCr;
}

// A record's lines with "\n" ends; value(n) gives parameter n's text.
inline std::string RecordLines(const std::string& serial,
                               const std::function<std::string(int)>& value) {
  std::string text = "S" + serial + "\n";
  for (int n = 0; n < 64; ++n) text += "#" + Two(n) + "=" + value(n) + "\n";
  return text;
}

// Values that differ from parameter to parameter, some empty.
inline std::string SampleValue(int n) { return n % 7 == 5 ? "" : std::to_string(n * 13); }

}  // namespace korax::testing
