// A model of a TELK drive that speaks the line protocol, with real line timing and faults on
// request. The same model runs in memory for the tests and behind a pseudo-terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/line_peer.hpp"

namespace korax::sim {

inline constexpr int kDriveParameters = 64;
inline constexpr int kDriveTableEntries = 48;

// The values a drive holds; loaded from a file or the built-in defaults.
struct DriveValues {
  std::array<std::string, kDriveParameters> parameters;
  std::array<std::string, kDriveTableEntries> table;
  static DriveValues Defaults();
};

enum class Fault {
  kNone,
  kSlow,     // answers start late and trickle
  kNoCr,     // answers never end with CR
  kNoise,    // random bytes between answers
  kSilent,   // never answers
};

class SimulatedDrive : public LinePeer {
 public:
  SimulatedDrive();
  explicit SimulatedDrive(DriveValues values);

  void Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) override;
  std::optional<std::int64_t> NextByteTime() const override;
  std::uint8_t TakeByte(int receiver_bps) override;

  int bps() const { return bps_; }
  void set_bps(int bps) { bps_ = bps; }
  void set_fault(Fault fault) { fault_ = fault; }

  const DriveValues& values() const { return values_; }
  DriveValues& values() { return values_; }
  // Every complete command line received (without its CR), oldest first.
  const std::vector<std::string>& received_lines() const { return received_lines_; }

 private:
  // Implementation state is the sim's own; see simulated_drive.cpp.
  void HandleLine(std::int64_t now_ns);
  void Queue(const std::string& bytes, std::int64_t earliest_ns);

  DriveValues values_;
  int bps_ = 1200;
  Fault fault_ = Fault::kNone;
  std::string line_;
  std::vector<std::string> received_lines_;
  std::deque<std::uint8_t> out_;
  std::int64_t next_out_ns_ = 0;
  int selected_entry_ = 0;
};

}  // namespace korax::sim
