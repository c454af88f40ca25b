// Graphics screens as the program draws them over the fakes, for the picture tests and the
// real-terminal benches: the title screen and strip charts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "screen/graphics_screen.hpp"

namespace korax::testing {

// The title screen as start-up draws it, shown; nothing when the stroked font is missing.
std::optional<GraphicsScreen> TitleScene();

// The strip chart graph mode draws from the terminal screen: F3, `settings` typed (a, b and t,
// each with its CR), then the drive's `answers` (without their CR) back to back. Nothing when a
// font is missing.
std::optional<GraphicsScreen> ChartOf(std::string_view settings,
                                      std::span<const std::string> answers);

// A strip chart (a = 0, b = 1, t = 7): the prompts, the axis and 80 points, the first inside
// the first prompt's first letter (the line to it from the axis crosses the other two prompts'
// first cells), the rest below the prompts, some off the bottom of the screen (drawn clipped
// along its last pixel rows). Nothing when a font is missing or not every answer was plotted.
std::optional<GraphicsScreen> ChartScene();

}  // namespace korax::testing
