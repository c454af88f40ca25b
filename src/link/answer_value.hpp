// An answer of the drive read as a number, as graph mode plots it and the monitor command
// writes it: the blanks (spaces, tabs, line feeds) skipped, one sign, the decimal digits up to
// the first other byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace korax {

// The number, wrapped as a 32-bit integer; none when no digit follows the blanks and the sign.
std::optional<std::int32_t> AnswerNumber(std::span<const std::uint8_t> answer);
// The same with 0 for an answer without digits: the value graph mode plots.
inline std::int32_t AnswerValue(std::span<const std::uint8_t> answer) {
  return AnswerNumber(answer).value_or(0);
}

}  // namespace korax
