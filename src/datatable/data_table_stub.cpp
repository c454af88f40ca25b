// Placeholder until the data table tool is written: F9 returns at once.
#include "datatable/data_table_editor.hpp"

namespace korax {
void RunDataTableEditor(Korax& k) {
  k.screen.SetAttribute(0x71);
  k.screen.MoveCursor(40, 8);
  k.CommandBuffer[0] = kCr;
}
}  // namespace korax
