// F3's strip chart: the drive's answers read as numbers and plotted left to right around a
// horizontal axis, in place of the answer line.
#pragma once

#include <cstdint>
#include <span>

#include "korax.hpp"
#include "link/answer_value.hpp"

namespace korax {

inline constexpr int kAxisY = 175;
inline constexpr int kGraphRightEdge = 640;

// Switches graph mode on (the prompts for a, b and t, a fresh axis) or off (the terminal
// screen back as it was). When graphics cannot be started, graph mode stays off and row 6 says
// why.
void ToggleGraphMode(Korax& k);
// Plots the next point for an answer's bytes (its CR not included).
void PlotAnswer(Korax& k, std::span<const std::uint8_t> answer);

// The point's y for value v: 175 - (v - a) * b, truncated toward zero, its low 16 bits.
std::int16_t PlotY(std::int32_t v, std::int32_t a, float b);

}  // namespace korax
