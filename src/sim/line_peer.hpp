// The far end of a serial line in virtual time: what the PC's port talks to in tests, and what
// the simulated drive is.
#pragma once

#include <cstdint>
#include <optional>

namespace korax {

class LinePeer {
 public:
  virtual ~LinePeer() = default;
  // A byte from the PC, complete on the line at `now_ns`, sent at `sender_bps`.
  virtual void Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) = 0;
  // When the next byte this end sends is complete at the PC's end, if it has one to send.
  virtual std::optional<std::int64_t> NextByteTime() const = 0;
  // Takes that byte, as a receiver set to `receiver_bps` sees it. Only called once the
  // time from NextByteTime() has come.
  virtual std::uint8_t TakeByte(int receiver_bps) = 0;
};

}  // namespace korax
