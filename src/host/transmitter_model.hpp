// The PC's transmitter as the port models it, instead of trusting the device's queue (a
// pseudo-terminal's reports 0 and takes 20 KB; a USB adapter buffers on its own): a holding
// register and a shift register that release bytes at the line rate, 10 bit times each, so a
// send never runs ahead of the line. Pure: every time is an argument.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/serial_port.hpp"

namespace korax {

class TransmitterModel {
 public:
  // Bytes the model released that the device would not take yet (its own buffer full).
  static constexpr std::size_t kPendingBytes = 16;
  // The device's own output queue counts as busy from this many bytes on.
  static constexpr int kDeviceQueueBusyBytes = 16;

  explicit TransmitterModel(LineSettings settings) { SetRate(settings); }

  // A new bit rate: 10 bit times a byte from the next byte on.
  void SetRate(LineSettings settings);
  std::int64_t byte_ns() const { return byte_ns_; }
  // A device just opened: the line is free now and nothing waits for it.
  void Reset(std::int64_t now_ns);

  // A byte sent: it waits in the holding register until the byte before it has shifted out,
  // then shifts out for a byte time. False, with the byte dropped, when kPendingBytes wait for
  // the device already (a device that takes nothing).
  bool Accept(std::uint8_t byte, std::int64_t now_ns);
  // The bytes accepted that the device has not taken yet, oldest first.
  std::size_t pending() const { return pending_count_; }
  std::uint8_t front() const { return pending_[pending_head_]; }
  void Pop();

  // kHoldingEmpty and kShiftEmpty as the PC shows them, `device_queue` being what the device's
  // own output queue still holds: the holding register is empty once its byte has moved on and
  // the device is not far behind; the shift register once the last byte's bit times have
  // passed and the device has drained.
  std::uint16_t Status(std::int64_t now_ns, int device_queue) const;
  // When the holding register frees, the line goes quiet, or both.
  std::int64_t holding_until_ns() const { return holding_until_ns_; }
  std::int64_t line_free_ns() const { return line_free_ns_; }
  // The next time after `now_ns` at which the status changes by itself; nothing when idle.
  std::optional<std::int64_t> NextChange(std::int64_t now_ns) const;

 private:
  std::int64_t byte_ns_ = 0;
  std::int64_t holding_until_ns_ = 0;
  std::int64_t line_free_ns_ = 0;
  std::array<std::uint8_t, kPendingBytes> pending_{};
  std::size_t pending_head_ = 0;
  std::size_t pending_count_ = 0;
};

}  // namespace korax
