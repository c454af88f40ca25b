// Line input at the prompts: echo, Backspace, Enter, and a full buffer that refuses keys.
#include "dialogs/input_line.hpp"

#include "console/console.hpp"

namespace korax {

int InputLine(Korax& k, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  const std::size_t capacity = buffer.size() - 1;  // room for the zero byte
  std::size_t count = 0;
  for (;;) {
    const std::uint8_t key = ReadKey(k);
    if (key == kCr) {
      k.screen.WriteChar(key);
      break;
    }
    if (key == kBackspace) {
      if (count > 0) {
        k.screen.WriteChar(key);
        k.screen.ClearToEol();
        --count;
      }
      continue;
    }
    if (count >= capacity) {
      k.screen.WriteChar(7);  // full: the key is not taken
      continue;
    }
    k.screen.WriteChar(key);
    buffer[count++] = static_cast<char>(key);
  }
  buffer[count] = '\0';
  return static_cast<int>(count);
}

int InputSerialKey(Korax& k, SerialKey& key) {
  key.text[0] = 'S';
  return InputLine(k, std::span<char>(key.text).subspan(1, kMaxSerialChars + 1));
}

}  // namespace korax
