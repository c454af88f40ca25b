// Placeholder until the parameter tool is written: F7 returns at once.
#include "params/parameter_tool.hpp"

namespace korax {
void RunParameterTool(Korax& k) {
  k.screen.SetAttribute(0x71);
  k.screen.MoveCursor(40, 8);
  k.CommandBuffer[0] = kCr;
}
}  // namespace korax
