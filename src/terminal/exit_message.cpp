// Keeping the exit message.
#include "terminal/exit_message.hpp"

namespace korax {

void KeepExitMessage(Korax& k, const char* text) {
  std::size_t i = 0;
  for (; i + 1 < k.exit_message.size() && text[i] != '\0'; ++i) k.exit_message[i] = text[i];
  k.exit_message[i] = '\0';
}

}  // namespace korax
