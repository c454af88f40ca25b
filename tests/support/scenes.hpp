// Graphics screens as the program draws them over the fakes, for the picture tests and the
// real-terminal checks: the title screen and a strip chart.
#pragma once

#include <optional>

#include "console/graphics_screen.hpp"

namespace korax::testing {

// The title screen as start-up draws it, shown; nothing when the stroked font is missing.
std::optional<GraphicsScreen> TitleScene();

// A strip chart as graph mode draws it (a = 0, b = 1, t = 7): the prompts, the axis and 80
// points, the first inside the first prompt's first letter (the line to it from the axis
// crosses the other two prompts' first cells), the rest below the prompts, some off the
// bottom of the screen (drawn clipped along its last pixel rows). Nothing when a font is
// missing.
std::optional<GraphicsScreen> ChartScene();

}  // namespace korax::testing
