// The simulated drive's protocol, line timing and faults.
#include "sim/simulated_drive.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korax::sim {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::uint8_t kCr = 13;

// What a receiver set to another rate makes of a byte: garbage, the same garbage every time,
// so tests can predict it. Never the byte itself.
std::uint8_t Garble(std::uint8_t byte) { return static_cast<std::uint8_t>(byte ^ 0xA5); }

bool IsCursorByte(std::uint8_t byte) { return byte >= 28 && byte <= 31; }

bool IsDriveRate(int bps) { return bps == 1200 || bps == 4800 || bps == 9600; }

}  // namespace

SimulatedDrive::SimulatedDrive() : SimulatedDrive(DriveValues::Defaults()) {}
SimulatedDrive::SimulatedDrive(DriveValues values) : values_(std::move(values)) {}

void SimulatedDrive::set_fault_options(const FaultOptions& options) {
  fault_options_ = options;
  random_state_ = options.noise_seed != 0 ? options.noise_seed : 1;
}

std::int64_t SimulatedDrive::ByteNs() const { return 10 * kNsPerSecond / std::max(bps_, 1); }

void SimulatedDrive::Notify(LineEvent event, std::string_view text, std::int64_t ns) const {
  if (observer_) observer_(event, text, ns);
}

std::uint32_t SimulatedDrive::NextRandom() {
  // xorshift32: small, seedable, the same sequence on every machine.
  std::uint32_t x = random_state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random_state_ = x;
  return x;
}

void SimulatedDrive::Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) {
  if (takes_first_rate_) {
    takes_first_rate_ = false;
    if (IsDriveRate(sender_bps) && sender_bps != bps_) {
      bps_ = sender_bps;
      Notify(LineEvent::kBitRate, std::to_string(bps_), now_ns);
    }
  }
  if (sender_bps != bps_) byte = Garble(byte);
  if (fault_ == Fault::kEcho) QueueByte(byte, now_ns);
  if (byte == kCr) {
    HandleLine(now_ns);
    return;
  }
  if (line_length_ == 0 && !line_overflow_ && IsCursorByte(byte)) {
    // A cursor key goes out alone, without CR; the drive takes it at once and says nothing.
    const char c = static_cast<char>(byte);
    if (keep_received_lines_) received_lines_.emplace_back(1, c);
    Notify(LineEvent::kReceived, std::string_view(&c, 1), now_ns);
    return;
  }
  if (line_length_ < line_.size()) {
    line_[line_length_++] = static_cast<char>(byte);
  } else {
    line_overflow_ = true;  // the rest of the line is dropped until its CR
  }
}

void SimulatedDrive::HandleLine(std::int64_t now_ns) {
  const std::string_view line(line_.data(), line_length_);
  const bool overflow = line_overflow_;
  line_length_ = 0;
  line_overflow_ = false;
  if (keep_received_lines_) received_lines_.emplace_back(line);
  Notify(LineEvent::kReceived, line, now_ns);
  if (on_bus_ && !overflow && !AddressedTo(line, axis())) return;  // another drive's line

  monitoring_ = false;  // any line ends the stream
  if (overflow) {
    Answer(kLineTooLong, now_ns);
    return;
  }
  Execute(ParseCommand(line), now_ns);
}

void SimulatedDrive::Execute(const DriveCommand& command, std::int64_t now_ns) {
  switch (command.kind) {
    case CommandKind::kEmpty:
      return;
    case CommandKind::kReadParameter:
      Answer(values_.parameters[command.number], now_ns);
      return;
    case CommandKind::kWriteParameter:
      values_.parameters[command.number].assign(command.value.begin(), command.value.end());
      return;
    case CommandKind::kSelectEntry:
      selected_entry_ = command.number;
      return;
    case CommandKind::kReadEntry:
      Answer(values_.table[selected_entry_], now_ns);
      return;
    case CommandKind::kWriteEntry:
      values_.table[selected_entry_].assign(command.value.begin(), command.value.end());
      return;
    case CommandKind::kStatus:
      Answer(values_.status[command.number], now_ns);
      return;
    case CommandKind::kBitRate: {
      bps_ = command.number;
      const std::string rate = std::to_string(bps_);
      Notify(LineEvent::kBitRate, rate, now_ns);
      return;
    }
    case CommandKind::kMonitor:
      monitoring_ = true;
      next_sample_ns_ = now_ns;
      return;
    case CommandKind::kRefused:
      Answer(kValueRefused, now_ns);
      return;
    case CommandKind::kUnknown:
      Answer(kUnknownCommand, now_ns);
      return;
  }
}

void SimulatedDrive::QueueByte(std::uint8_t byte, std::int64_t now_ns) {
  if (out_.size() < kMaxQueuedBytes) out_.push_back({byte, now_ns});
}

void SimulatedDrive::Answer(std::string_view text, std::int64_t now_ns) {
  if (fault_ == Fault::kSilent) return;
  QueueLine(text, now_ns);
  ++answers_;
  if (fault_ == Fault::kTwice) QueueLine(text, now_ns);
  if (fault_ == Fault::kUnasked && answers_ == fault_options_.unasked_after) {
    QueueLine(kUnaskedLine, now_ns);
  }
}

void SimulatedDrive::QueueLine(std::string_view text, std::int64_t now_ns) {
  if (out_.size() + text.size() + 1 > kMaxQueuedBytes) return;
  Notify(LineEvent::kSent, text, now_ns);
  std::int64_t gap = 0;
  std::int64_t at = now_ns;
  if (fault_ == Fault::kSlow) {
    at += fault_options_.slow_start_ns;
    gap = fault_options_.slow_gap_ns;
  }
  // Each byte follows what is queued ahead of it; a trickle adds its gap between bytes.
  at = std::max(at, QueueEndNs());
  auto push = [&](std::uint8_t b) {
    out_.push_back({b, at});
    at += ByteNs() + gap;
  };
  for (char c : text) push(static_cast<std::uint8_t>(c));
  if (fault_ != Fault::kNoCr) push(kCr);
  if (fault_ == Fault::kNoise) QueueNoise(now_ns);
}

void SimulatedDrive::QueueNoise(std::int64_t now_ns) {
  const int max_bytes = std::max(fault_options_.noise_max_bytes, 1);
  const int count = 1 + static_cast<int>(NextRandom() % static_cast<std::uint32_t>(max_bytes));
  const std::int64_t max_pause = std::max<std::int64_t>(fault_options_.noise_max_pause_ns, 0);
  const std::int64_t pause =
      max_pause == 0 ? 0 : static_cast<std::int64_t>(NextRandom() % (max_pause + 1));
  // The burst follows the answer on the line after a quiet spell.
  const std::int64_t at = std::max(now_ns, QueueEndNs()) + pause;
  std::string burst;
  if (out_.size() + static_cast<std::size_t>(count) > kMaxQueuedBytes) return;
  for (int i = 0; i < count; ++i) {
    std::uint8_t b = static_cast<std::uint8_t>(NextRandom() >> 24);
    if (b == kCr) b = 0;  // noise garbles the next answer; it does not make up lines
    burst.push_back(static_cast<char>(b));
    out_.push_back({b, at});
  }
  Notify(LineEvent::kNoise, burst, now_ns);
}

std::int64_t SimulatedDrive::QueueEndNs() const {
  std::int64_t t = line_free_ns_;
  for (const OutByte& b : out_) t = std::max(t, b.not_before_ns) + ByteNs();
  return t;
}

std::int64_t SimulatedDrive::SampleDelayNs() const {
  return fault_ == Fault::kSlow ? fault_options_.slow_start_ns : 0;
}

std::optional<std::int64_t> SimulatedDrive::NextByteTime() const {
  if (!out_.empty()) {
    return std::max(line_free_ns_, out_.front().not_before_ns) + ByteNs();
  }
  if (!monitoring_ || fault_ == Fault::kSilent) return std::nullopt;
  // The next sample is made when its first byte is taken; it starts as Answer() will queue it.
  return std::max(line_free_ns_, next_sample_ns_ + SampleDelayNs()) + ByteNs();
}

void SimulatedDrive::QueueMonitorSample() {
  const double phase = 2.0 * std::numbers::pi * sample_index_ / kMonitorSamplesPerCycle;
  const long value = std::lround(kMonitorAmplitude * std::sin(phase));
  sample_index_ = (sample_index_ + 1) % kMonitorSamplesPerCycle;
  const std::int64_t due = next_sample_ns_;
  // One sample per period, and never more than the line carries.
  next_sample_ns_ = std::max(line_free_ns_, due) + kMonitorPeriodNs;
  Answer(std::to_string(value), due);
}

std::uint8_t SimulatedDrive::TakeByte(int receiver_bps) {
  if (out_.empty()) {
    if (!monitoring_ || fault_ == Fault::kSilent) return 0;  // nothing was due
    QueueMonitorSample();
  }
  const OutByte next = out_.front();
  out_.pop_front();
  line_free_ns_ = std::max(line_free_ns_, next.not_before_ns) + ByteNs();
  return receiver_bps == bps_ ? next.byte : Garble(next.byte);
}

}  // namespace korax::sim
