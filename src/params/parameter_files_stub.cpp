// Placeholders until the editor's file functions land.
#include "params/parameter_tool.hpp"

namespace korax {
void SaveParameterSet(Korax&) {}
void CompareWithFile(Korax&) {}
void PrintParameterSet(Korax&) {}
void RunDiskMode(Korax&) {}
}  // namespace korax
