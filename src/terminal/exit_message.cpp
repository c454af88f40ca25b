// Keeping the exit message.
#include "terminal/exit_message.hpp"

namespace korax {

void KeepExitMessage(Korax& k, const char* text) {
  std::size_t i = 0;
  for (; i + 1 < k.messages.at_exit.size() && text[i] != '\0'; ++i) k.messages.at_exit[i] = text[i];
  k.messages.at_exit[i] = '\0';
}

}  // namespace korax
