// How commands go out and answers come in: the per-byte send rule, the timed and untimed
// answer, and the wait for the last bit to leave the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/drive_line.hpp"

namespace korax {

// Ticks after the first byte from which a timed answer has run out of time: the limit is one
// second, 18.2 ticks, so it passes once 19 ticks separate the two readings.
inline constexpr double kAnswerTimeoutSeconds = 1.0;
inline constexpr double kTicksPerSecondNominal = 18.2;
inline constexpr std::uint32_t kFirstTimedOutTick = 19;

// True once more than the answer limit lies between two tick readings.
bool AnswerTimedOut(std::uint32_t first_tick, std::uint32_t now_tick);

// Waits until the transmitter is free (polling the keyboard after every status read) and
// sends the byte.
void SendByte(DriveLine& line, std::uint8_t byte);

// A line going out, for as long as the guard lives: the port is told how many bytes it has
// still to send, so that a stop signal meanwhile lets it finish with its CR rather than leave
// half a command in the drive.
class LineGoingOut {
 public:
  LineGoingOut(DriveLine& line, std::size_t bytes);
  ~LineGoingOut();
  LineGoingOut(const LineGoingOut&) = delete;
  LineGoingOut& operator=(const LineGoingOut&) = delete;
  // The line is longer than told: `bytes` more from now on.
  void More(std::size_t bytes);

 private:
  DriveLine& line_;
};

// Tells the port, for as long as the guard lives, what the caller is doing (`Hint` is one of
// the port's hints: CollectingAnswer, Resting), so it can serve that best.
template <void (SerialPort::*Hint)(int, bool)>
class PortHint {
 public:
  explicit PortHint(DriveLine& line) : line_(line) { (line_.port.*Hint)(line_.port_index, true); }
  ~PortHint() { (line_.port.*Hint)(line_.port_index, false); }
  PortHint(const PortHint&) = delete;
  PortHint& operator=(const PortHint&) = delete;

 private:
  DriveLine& line_;
};

// What goes ahead of every line: the axis name and colon of the commands' --axis ("2:"); empty
// without one, and always in the interactive program.
std::span<const std::uint8_t> LineAddress(const DriveLine& line);

// Sends a whole line by the per-byte rule, the address ahead of it, as one LineGoingOut.
void SendLine(DriveLine& line, std::span<const std::uint8_t> bytes);
// Sends CommandBuffer bytes 0 to last inclusive as a line.
void SendCommand(DriveLine& line, int last);

struct TimedAnswer {
  int length;      // index of the CR; 0 after a time-out
  bool timed_out;  // the CR did not come within the limit
  int received;    // bytes stored, CR included when it came
};

// Entered after a status read showed DataReady.
TimedAnswer ReceiveAnswerTimed(DriveLine& line);
// Waits without limit for the first byte, then takes bytes until the CR.
int ReceiveAnswerUntimed(DriveLine& line);
// Waits until the last byte has left the line; no keyboard poll.
void WaitShiftEmpty(DriveLine& line);

// An answer never grows past AnswerBuffer: characters after the 39th are taken off the line
// and dropped, and the CR is stored behind the 39 that were kept.
inline constexpr int kMaxAnswerLength = static_cast<int>(kLineBytes) - 1;

}  // namespace korax
