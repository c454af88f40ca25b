// Values in their fixed slots.
#include "values/value_text.hpp"

#include <algorithm>

#include "text/ascii.hpp"

namespace korax {

std::string_view ValueChars(const ValueText& value) {
  // A slot always has room for its CR, so a slot without one counts as its first 11 bytes.
  const auto end = std::find(value.begin(), value.end() - 1, kCr);
  return {reinterpret_cast<const char*>(value.data()),
          static_cast<std::size_t>(end - value.begin())};
}

void CopyValueText(const ValueText& from, ValueText& to) {
  const std::string_view chars = ValueChars(from);
  std::copy(chars.begin(), chars.end(), to.begin());
  to[chars.size()] = kCr;
}

}  // namespace korax
