// A PC end for the simulated drive (or a bus of them) in the tests: sends bytes at a bit rate in
// virtual time and hears the drive's bytes with the times they are complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/simulated_drive.hpp"

namespace korax::sim {

inline constexpr std::int64_t kMs = 1'000'000;
inline std::int64_t ByteNsAt(int bps) { return 10'000'000'000LL / bps; }

class DriveLine {
 public:
  explicit DriveLine(LinePeer& drive, int pc_bps = 1200) : drive_(drive), bps_(pc_bps) {}

  void set_bps(int bps) { bps_ = bps; }
  std::int64_t now() const { return now_; }

  // The PC sends `text` from now on, byte after byte; the drive's bytes due meanwhile are heard.
  void Send(std::string_view text) {
    for (char c : text) {
      now_ += ByteNsAt(bps_);
      HearUntil(now_);
      drive_.Receive(static_cast<std::uint8_t>(c), now_, bps_);
    }
  }
  // Hears until `until`, or until the drive has nothing more to send.
  void HearUntil(std::int64_t until) {
    for (auto t = drive_.NextByteTime(); t && *t <= until; t = drive_.NextByteTime()) {
      heard_.push_back(static_cast<char>(drive_.TakeByte(bps_)));
      times_.push_back(*t);
    }
    if (until > now_) now_ = until;
  }
  void Wait(std::int64_t ns) { HearUntil(now_ + ns); }
  // Sends a line with its CR and hears the answer (up to two seconds of it).
  std::string Ask(std::string_view line) {
    const std::size_t from = heard_.size();
    Send(line);
    Send("\r");
    Wait(2000 * kMs);
    return heard_.substr(from);
  }

  const std::string& heard() const { return heard_; }
  const std::vector<std::int64_t>& times() const { return times_; }

 private:
  LinePeer& drive_;
  int bps_;
  std::int64_t now_ = 0;
  std::string heard_;
  std::vector<std::int64_t> times_;
};

}  // namespace korax::sim
