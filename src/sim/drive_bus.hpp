// Several simulated drives on one line, as on a multidrop bus: every drive hears every byte,
// each takes only the lines addressed to its axis name (parameter #33), and all of them take
// what is addressed to no one or to "*:". Their answers share the line: a drive that has begun
// a line finishes it before another one's bytes go out, one byte time after the other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/line_peer.hpp"
#include "sim/simulated_drive.hpp"

namespace korax::sim {

// Most drives a bus holds.
inline constexpr std::size_t kMaxBusDrives = 16;

class DriveBus : public LinePeer {
 public:
  // One drive for each axis name, each with `values` and the name as its parameter #33.
  DriveBus(const std::vector<std::string>& axes, const DriveValues& values);

  void Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) override;
  std::optional<std::int64_t> NextByteTime() const override;
  std::uint8_t TakeByte(int receiver_bps) override;

  std::size_t size() const { return drives_.size(); }
  SimulatedDrive& drive(std::size_t i) { return *drives_[i]; }

 private:
  // The drive whose byte goes out next: the one in the middle of a line, else the one whose
  // byte is due first; null when none has one.
  SimulatedDrive* Next() const;

  std::vector<std::unique_ptr<SimulatedDrive>> drives_;
  SimulatedDrive* speaker_ = nullptr;  // has sent part of a line, not its CR yet
  std::int64_t line_free_ns_ = 0;      // when the last byte on the line was complete
};

}  // namespace korax::sim
