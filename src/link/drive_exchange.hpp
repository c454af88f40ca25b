// How commands go out and answers come in: the per-byte send rule, the timed and untimed
// answer, and the wait for the last bit to leave the line.
#pragma once

#include <cstdint>

#include "korax.hpp"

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
void SendByte(Korax& k, std::uint8_t byte);
// Sends CommandBuffer bytes 0 to last inclusive by the per-byte rule.
void SendCommand(Korax& k, int last);

struct TimedAnswer {
  int length;      // index of the CR; 0 after a time-out
  bool timed_out;  // the CR did not come within the limit
  int received;    // bytes stored, CR included when it came
};

// Entered after a status read showed DataReady.
TimedAnswer ReceiveAnswerTimed(Korax& k);
// Waits without limit for the first byte, then takes bytes until the CR.
int ReceiveAnswerUntimed(Korax& k);
// Waits until the last byte has left the line; no keyboard poll.
void WaitShiftEmpty(Korax& k);

// An answer never grows past AnswerBuffer: characters after the 39th are taken off the line
// and dropped, and the CR is stored behind the 39 that were kept.
inline constexpr int kMaxAnswerLength = static_cast<int>(kLineBytes) - 1;

}  // namespace korax
