// The drives of a bus on their shared line.
#include "sim/drive_bus.hpp"

#include <algorithm>

namespace korax::sim {

DriveBus::DriveBus(const std::vector<std::string>& axes, const DriveValues& values) {
  for (const std::string& axis : axes) {
    DriveValues own = values;
    own.parameters[kAxisNameParameter] = axis;
    drives_.push_back(std::make_unique<SimulatedDrive>(std::move(own)));
    drives_.back()->set_on_bus(true);
  }
}

void DriveBus::Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) {
  for (const auto& drive : drives_) drive->Receive(byte, now_ns, sender_bps);
}

SimulatedDrive* DriveBus::Next() const {
  if (speaker_ != nullptr && speaker_->NextByteTime()) return speaker_;
  SimulatedDrive* next = nullptr;
  std::optional<std::int64_t> first;
  for (const auto& drive : drives_) {
    const std::optional<std::int64_t> t = drive->NextByteTime();
    if (t && (!first || *t < *first)) {
      first = t;
      next = drive.get();
    }
  }
  return next;
}

std::optional<std::int64_t> DriveBus::NextByteTime() const {
  const SimulatedDrive* next = Next();
  if (next == nullptr) return std::nullopt;
  // A drive's own clock does not know the line was busy with another's bytes.
  const std::int64_t byte_ns = 10'000'000'000LL / std::max(next->bps(), 1);
  return std::max(*next->NextByteTime(), line_free_ns_ + byte_ns);
}

std::uint8_t DriveBus::TakeByte(int receiver_bps) {
  SimulatedDrive* next = Next();
  if (next == nullptr) return 0;
  line_free_ns_ = *NextByteTime();
  const std::uint8_t byte = next->TakeByte(receiver_bps);
  speaker_ = byte == '\r' ? nullptr : next;
  return byte;
}

}  // namespace korax::sim
