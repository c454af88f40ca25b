// What came in from a serial device and the program has not taken yet: a bounded ring that
// reads go straight into. A full queue is not read from, so the device's own buffer and flow
// hold the rest and nothing is lost.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korax {

class ReceiveQueue {
 public:
  static constexpr std::size_t kCapacity = 4096;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == kCapacity; }

  // The free run at the ring's tail, for one read straight into it; empty when full.
  std::span<std::uint8_t> FreeRun() {
    const std::size_t tail = (head_ + count_) % kCapacity;
    return {bytes_.data() + tail, std::min(kCapacity - count_, kCapacity - tail)};
  }
  // `n` bytes (at most the free run's size) were read into FreeRun().
  void Added(std::size_t n) { count_ = std::min(kCapacity, count_ + n); }
  // The oldest byte, taken; 0 from an empty queue.
  std::uint8_t Take() {
    if (count_ == 0) return 0;
    const std::uint8_t byte = bytes_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return byte;
  }

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace korax
