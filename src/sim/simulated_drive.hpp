// A model of a TELK drive that speaks the line protocol, with real line timing and faults on
// request. The same model runs in memory for the tests and behind a pseudo-terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/drive_command.hpp"
#include "sim/drive_values.hpp"
#include "sim/line_peer.hpp"

namespace korax::sim {

// A received line longer than this is cut here and answered with kLineTooLong.
inline constexpr std::size_t kMaxLineLength = 80;

// The drive's transmit buffer: an answer that does not fit whole is dropped, as a drive that is
// asked faster than its line carries the answers would.
inline constexpr std::size_t kMaxQueuedBytes = 4096;

// The drive's error lines (each followed by CR).
inline constexpr std::string_view kUnknownCommand = "?E01";
inline constexpr std::string_view kValueRefused = "?E02";  // number out of range, value too long
inline constexpr std::string_view kLineTooLong = "?E03";

// The monitor command streams one position answer per period while the line can carry it.
inline constexpr std::int64_t kMonitorPeriodNs = 50'000'000;
inline constexpr int kMonitorAmplitude = 100;
inline constexpr int kMonitorSamplesPerCycle = 100;

enum class Fault {
  kNone,
  kSlow,     // answers start late and trickle
  kNoCr,     // answers never end with CR
  kNoise,    // random bytes between answers
  kSilent,   // never answers
  kEcho,     // every byte that comes in goes back out, as an echoing adapter does
  kTwice,    // every answer comes twice
  kUnasked,  // one line sent unasked right after the Nth answer (an alarm text)
};

// The line the unasked fault sends, and after which answer by default (in a read of the
// parameters, the one to #20).
inline constexpr std::string_view kUnaskedLine = "ALARM 7";
inline constexpr int kDefaultUnaskedAfter = 21;

struct FaultOptions {
  std::int64_t slow_start_ns = 400'000'000;  // from the command's CR to the first byte
  std::int64_t slow_gap_ns = 40'000'000;     // extra pause before each further byte
  std::uint32_t noise_seed = 1;
  int noise_max_bytes = 3;                       // a burst is 1 to this many bytes
  std::int64_t noise_max_pause_ns = 20'000'000;  // quiet time before a burst, at most
  int unasked_after = kDefaultUnaskedAfter;      // answers before the unasked line, at least 1
};

// What the drive reports to an observer (the pseudo-terminal runner's log).
enum class LineEvent {
  kReceived,  // a command line came in (text without its CR), or a lone cursor byte
  kSent,      // an answer was queued (text without its CR)
  kNoise,     // a burst of noise bytes was queued
  kBitRate,   // the drive switched its rate (text: the new rate)
};
using LineObserver = std::function<void(LineEvent, std::string_view text, std::int64_t ns)>;

class SimulatedDrive : public LinePeer {
 public:
  SimulatedDrive();
  explicit SimulatedDrive(DriveValues values);

  void Receive(std::uint8_t byte, std::int64_t now_ns, int sender_bps) override;
  std::optional<std::int64_t> NextByteTime() const override;
  std::uint8_t TakeByte(int receiver_bps) override;

  int bps() const { return bps_; }
  void set_bps(int bps) { bps_ = bps; }
  // The demo's drive (korax --simulate) meets the PC at whatever rate the user chose: the first
  // byte that comes in, sent at the rate of the PC's first line set-up, gives the drive its
  // rate, if it is one the drive speaks. After that the drive keeps its rate as a real one does
  // (BH, BM and BL switch it; a PC at another rate is garbage).
  void set_takes_first_rate(bool takes) { takes_first_rate_ = takes; }
  void set_fault(Fault fault) { fault_ = fault; }
  Fault fault() const { return fault_; }
  void set_fault_options(const FaultOptions& options);
  bool monitoring() const { return monitoring_; }
  // On a bus the drive takes only the lines addressed to it: its axis name (parameter #33)
  // and a colon ahead of the command, or "*:", or no address at all. Alone on its line it
  // takes every line, whatever the address.
  void set_on_bus(bool on_bus) { on_bus_ = on_bus; }
  // The axis name it answers to on a bus.
  const std::string& axis() const { return values_.parameters[kAxisNameParameter]; }

  const DriveValues& values() const { return values_; }
  DriveValues& values() { return values_; }
  // Every complete command line received (without its CR), oldest first; a lone cursor byte
  // counts as a line of its own.
  const std::vector<std::string>& received_lines() const { return received_lines_; }
  // A long-running drive keeps no history; its observer logs instead.
  void set_keep_received_lines(bool keep) { keep_received_lines_ = keep; }
  void set_observer(LineObserver observer) { observer_ = std::move(observer); }

 private:
  struct OutByte {
    std::uint8_t byte;
    std::int64_t not_before_ns;  // the byte may not start before this
  };

  void HandleLine(std::int64_t now_ns);
  // Queues a byte to go out as soon as the line is free, behind what is queued.
  void QueueByte(std::uint8_t byte, std::int64_t now_ns);
  void Execute(const DriveCommand& command, std::int64_t now_ns);
  // Answers a command: its line, and what the fault in force adds to it.
  void Answer(std::string_view text, std::int64_t now_ns);
  // Queues a line, shaped by the fault in force.
  void QueueLine(std::string_view text, std::int64_t now_ns);
  void QueueNoise(std::int64_t now_ns);
  void QueueMonitorSample();
  std::int64_t ByteNs() const;
  std::int64_t SampleDelayNs() const;
  std::int64_t QueueEndNs() const;  // when the queued bytes will all be out
  std::uint32_t NextRandom();
  void Notify(LineEvent event, std::string_view text, std::int64_t ns) const;

  DriveValues values_;
  int bps_ = 1200;
  bool takes_first_rate_ = false;
  Fault fault_ = Fault::kNone;
  FaultOptions fault_options_;
  std::uint32_t random_state_ = 1;
  int answers_ = 0;  // commands answered, for the unasked fault
  bool on_bus_ = false;

  std::array<char, kMaxLineLength> line_{};
  std::size_t line_length_ = 0;
  bool line_overflow_ = false;
  int selected_entry_ = 0;

  std::deque<OutByte> out_;
  std::int64_t line_free_ns_ = 0;  // when the drive's last byte was complete

  bool monitoring_ = false;
  std::int64_t next_sample_ns_ = 0;
  int sample_index_ = 0;

  bool keep_received_lines_ = true;
  std::vector<std::string> received_lines_;
  LineObserver observer_;
};

}  // namespace korax::sim
