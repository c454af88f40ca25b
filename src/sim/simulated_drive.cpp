// The simulated drive's protocol and line timing.
#include "sim/simulated_drive.hpp"

#include <cstdio>

namespace korax::sim {

DriveValues DriveValues::Defaults() {
  DriveValues v;
  for (int n = 0; n < kDriveParameters; ++n) v.parameters[n] = std::to_string(n);
  for (int n = 0; n < kDriveTableEntries; ++n) v.table[n].assign(1, '0');
  return v;
}

SimulatedDrive::SimulatedDrive() : SimulatedDrive(DriveValues::Defaults()) {}
SimulatedDrive::SimulatedDrive(DriveValues values) : values_(std::move(values)) {}

void SimulatedDrive::Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) {
  if (sender_bps != bps_) byte = static_cast<std::uint8_t>(byte ^ 0xA5);
  if (byte == 13) {
    HandleLine(now_ns);
    line_.clear();
  } else if (line_.size() < 200) {
    line_.push_back(static_cast<char>(byte));
  }
}

void SimulatedDrive::Queue(const std::string& bytes, std::int64_t earliest_ns) {
  if (out_.empty() && next_out_ns_ < earliest_ns) next_out_ns_ = earliest_ns;
  for (char c : bytes) out_.push_back(static_cast<std::uint8_t>(c));
}

void SimulatedDrive::HandleLine(std::int64_t now_ns) {
  received_lines_.push_back(line_);
  std::string cmd = line_;
  if (auto colon = cmd.rfind(':'); colon != std::string::npos) cmd = cmd.substr(colon + 1);
  if (cmd.size() == 3 && cmd[0] == '#' && isdigit(cmd[1]) && isdigit(cmd[2])) {
    const int n = (cmd[1] - '0') * 10 + (cmd[2] - '0');
    if (n < kDriveParameters) Queue(values_.parameters[n] + "\r", now_ns);
    return;
  }
  if (cmd.size() > 4 && cmd[0] == '#' && isdigit(cmd[1]) && isdigit(cmd[2]) && cmd[3] == '=') {
    const int n = (cmd[1] - '0') * 10 + (cmd[2] - '0');
    if (n < kDriveParameters) values_.parameters[n] = cmd.substr(4);
    return;
  }
  if (cmd.empty()) return;
  Queue("?\r", now_ns);
}

std::optional<std::int64_t> SimulatedDrive::NextByteTime() const {
  if (out_.empty()) return std::nullopt;
  return next_out_ns_ + 10'000'000'000LL / bps_;
}

std::uint8_t SimulatedDrive::TakeByte(int receiver_bps) {
  std::uint8_t byte = out_.front();
  out_.pop_front();
  next_out_ns_ += 10'000'000'000LL / bps_;
  if (receiver_bps != bps_) byte = static_cast<std::uint8_t>(byte ^ 0xA5);
  return byte;
}

}  // namespace korax::sim
