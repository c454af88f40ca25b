// The modelled holding and shift registers.
#include "host/transmitter_model.hpp"

#include <algorithm>

#include "host/monotonic_clock.hpp"

namespace korax {

void TransmitterModel::SetRate(LineSettings settings) {
  byte_ns_ = 10 * kNsPerSecond / BitRateOf(settings);
}

void TransmitterModel::Reset(std::int64_t now_ns) {
  holding_until_ns_ = now_ns;
  line_free_ns_ = now_ns;
  pending_count_ = 0;
}

// The byte is handed to the device at once: the model lets at most one byte wait behind the
// one on the line, so the device is never more than that ahead of the line, and nothing is
// left unwritten when the program stops sending.
bool TransmitterModel::Accept(std::uint8_t byte, std::int64_t now_ns) {
  if (pending_count_ >= kPendingBytes) return false;
  const std::int64_t start = std::max(now_ns, line_free_ns_);
  holding_until_ns_ = start;
  line_free_ns_ = start + byte_ns_;
  pending_[(pending_head_ + pending_count_) % kPendingBytes] = byte;
  ++pending_count_;
  return true;
}

void TransmitterModel::Pop() {
  if (pending_count_ == 0) return;
  pending_head_ = (pending_head_ + 1) % kPendingBytes;
  --pending_count_;
}

std::uint16_t TransmitterModel::Status(std::int64_t now_ns, int device_queue) const {
  std::uint16_t status = 0;
  if (now_ns >= holding_until_ns_ && pending_count_ == 0 && device_queue < kDeviceQueueBusyBytes) {
    status |= kHoldingEmpty;
  }
  if (pending_count_ == 0 && device_queue == 0 && now_ns >= line_free_ns_) status |= kShiftEmpty;
  return status;
}

std::optional<std::int64_t> TransmitterModel::NextChange(std::int64_t now_ns) const {
  if (holding_until_ns_ > now_ns) return holding_until_ns_;
  if (line_free_ns_ > now_ns) return line_free_ns_;
  return std::nullopt;
}

}  // namespace korax
