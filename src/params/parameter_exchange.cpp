// The parameter set on the line, as the tool reads and sends it.
#include "params/parameter_tool.hpp"
#include "values/value_exchange.hpp"

namespace korax {

void ReadParameterSet(Korax& k) { ReadValues(k.line, k.ParameterTable); }

void SendParameterSet(Korax& k) { SendValues(k.line, k.ParameterTable); }

}  // namespace korax
