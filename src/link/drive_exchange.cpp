// The drive exchange over the port operations.
#include "link/drive_exchange.hpp"

#include <algorithm>

#include "link/port.hpp"

namespace korax {

bool AnswerTimedOut(std::uint32_t first_tick, std::uint32_t now_tick) {
  return static_cast<double>(now_tick - first_tick) / kTicksPerSecondNominal >
         kAnswerTimeoutSeconds;
}

void SendByte(DriveLine& line, std::uint8_t byte) {
  for (;;) {
    const bool free = (PortStatus(line) & kTransmitterFree) != 0;
    PollKeys(line);
    if (free) break;
  }
  PortSend(line, byte);
}

LineGoingOut::LineGoingOut(DriveLine& line, std::size_t bytes) : line_(line) {
  line_.port.SendingLine(line_.port_index, bytes);
}

LineGoingOut::~LineGoingOut() { line_.port.SendingLine(line_.port_index, 0); }

void LineGoingOut::More(std::size_t bytes) { line_.port.SendingLine(line_.port_index, bytes); }

std::span<const std::uint8_t> LineAddress(const DriveLine& line) {
  return std::span(line.manner.address)
      .first(std::min(line.manner.address_length, line.manner.address.size()));
}

void SendLine(DriveLine& line, std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> address = LineAddress(line);
  const LineGoingOut going(line, address.size() + bytes.size());
  for (const std::uint8_t byte : address) SendByte(line, byte);
  for (const std::uint8_t byte : bytes) SendByte(line, byte);
}

void SendCommand(DriveLine& line, int last) {
  const int end = std::min(last + 1, static_cast<int>(kLineBytes));
  if (end <= 0) return;
  SendLine(line, std::span(line.CommandBuffer).first(static_cast<std::size_t>(end)));
}

namespace {

// Stores a received byte at the next index, holding the answer inside the buffer; returns the
// index the byte was stored at, or -1 when it was dropped.
int StoreAnswerByte(DriveLine& line, int& index, std::uint8_t byte) {
  if (index < kMaxAnswerLength) {
    ++index;
  } else if (byte != kCr) {
    return -1;
  }
  line.AnswerBuffer[static_cast<std::size_t>(index)] = byte;
  return index;
}

// An answer is being collected up to its CR.
using Collecting = PortHint<&SerialPort::CollectingAnswer>;

}  // namespace

TimedAnswer ReceiveAnswerTimed(DriveLine& line) {
  int index = 0;
  line.AnswerBuffer[0] = static_cast<std::uint8_t>(PortReceive(line) & 0xFF);
  const std::uint32_t first_tick = ElapsedTicks(line);
  const Collecting collecting(line);
  const Deadline deadline(line.idle, TickStartNs(first_tick + kFirstTimedOutTick));
  while (line.AnswerBuffer[static_cast<std::size_t>(index)] != kCr) {
    if (PortStatus(line) & kDataReady) {
      StoreAnswerByte(line, index, static_cast<std::uint8_t>(PortReceive(line) & 0xFF));
    }
    PollKeys(line);
    if (AnswerTimedOut(first_tick, ElapsedTicks(line))) return {0, true, index + 1};
  }
  return {index, false, index + 1};
}

int ReceiveAnswerUntimed(DriveLine& line) {
  for (;;) {
    const bool ready = (PortStatus(line) & kDataReady) != 0;
    PollKeys(line);
    if (ready) break;
  }
  int index = 0;
  line.AnswerBuffer[0] = static_cast<std::uint8_t>(PortReceive(line) & 0xFF);
  const Collecting collecting(line);
  while (line.AnswerBuffer[static_cast<std::size_t>(index)] != kCr) {
    if (PortStatus(line) & kDataReady) {
      StoreAnswerByte(line, index, static_cast<std::uint8_t>(PortReceive(line) & 0xFF));
    }
    PollKeys(line);
  }
  return index;
}

void WaitShiftEmpty(DriveLine& line) {
  // Waits on the line alone: keys typed meanwhile stay queued and must not end the sleep.
  while ((PortStatus(line) & kShiftEmpty) == 0) line.waiter.WaitForLine(std::nullopt);
}

}  // namespace korax
