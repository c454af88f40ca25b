// An answer read as a number.
#include "link/answer_value.hpp"

#include "text/ascii.hpp"

namespace korax {

std::optional<std::int32_t> AnswerNumber(std::span<const std::uint8_t> answer) {
  std::size_t i = 0;
  while (i < answer.size() && (answer[i] == ' ' || answer[i] == '\t' || answer[i] == kLf)) ++i;
  bool negative = false;
  if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) {
    negative = answer[i] == '-';
    ++i;
  }
  if (i == answer.size() || answer[i] < '0' || answer[i] > '9') return std::nullopt;
  std::uint32_t value = 0;
  for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
    value = value * 10U + static_cast<std::uint32_t>(answer[i] - '0');
  }
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace korax
