// History recall over the ring of sent lines.
#include "terminal/history_recall.hpp"

#include "console/console.hpp"
#include "console/keys.hpp"

namespace korax {

namespace {

constexpr int kLastSlot = static_cast<int>(kHistorySlots) - 1;
constexpr int kLastIndex = static_cast<int>(kLineBytes) - 1;

// Copies and echoes the slot up to its first control byte; returns that byte's index.
int ShowSlot(Korax& k, int slot) {
  const LineBuffer& line = k.HistoryRing[static_cast<std::size_t>(slot)];
  for (int i = 0; i <= kLastIndex; ++i) {
    const std::uint8_t byte = line[static_cast<std::size_t>(i)];
    k.line.CommandBuffer[static_cast<std::size_t>(i)] = byte;
    k.screen.WriteChar(byte);
    if (IsControlByte(byte)) return i;
  }
  // Lines are stored with their ending, so this is only a guard: end the line in the buffer.
  k.line.CommandBuffer[static_cast<std::size_t>(kLastIndex)] = kCr;
  return kLastIndex;
}

void BackToLineStart(Korax& k) {
  k.screen.MoveCursor(k.SavedCursor);
  k.screen.ClearToEol();
}

}  // namespace

int HistoryRecall(Korax& k) {
  k.SavedCursor = k.screen.Cursor();
  int slot = k.HistoryIndex < 0 ? kLastSlot : k.HistoryIndex;
  int last = ShowSlot(k, slot);
  for (;;) {
    const std::uint8_t key = ReadKey(k);
    if (key == kCr) return last;
    if (!KeyWaiting(k)) {
      k.line.CommandBuffer[0] = kCr;
      BackToLineStart(k);
      return 0;
    }
    if (ReadKey(k) == keys::kF5) {
      slot = slot == 0 ? kLastSlot : slot - 1;
      BackToLineStart(k);
      last = ShowSlot(k, slot);
    }
  }
}

}  // namespace korax
