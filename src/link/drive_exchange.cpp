// The drive exchange over the port operations.
#include "link/drive_exchange.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "link/port.hpp"

namespace korax {

bool AnswerTimedOut(std::uint32_t first_tick, std::uint32_t now_tick) {
  return static_cast<double>(now_tick - first_tick) / kTicksPerSecondNominal >
         kAnswerTimeoutSeconds;
}

void SendByte(Korax& k, std::uint8_t byte) {
  for (;;) {
    const bool free = (PortStatus(k) & kTransmitterFree) != 0;
    KeyWaiting(k);
    if (free) break;
  }
  PortSend(k, byte);
}

LineGoingOut::LineGoingOut(Korax& k, std::size_t bytes) : k_(k) {
  k_.os.port.SendingLine(k_.port_index, bytes);
}

LineGoingOut::~LineGoingOut() { k_.os.port.SendingLine(k_.port_index, 0); }

void LineGoingOut::More(std::size_t bytes) { k_.os.port.SendingLine(k_.port_index, bytes); }

std::span<const std::uint8_t> LineAddress(const Korax& k) {
  return std::span(k.manner.address)
      .first(std::min(k.manner.address_length, k.manner.address.size()));
}

void SendLine(Korax& k, std::span<const std::uint8_t> line) {
  const std::span<const std::uint8_t> address = LineAddress(k);
  const LineGoingOut going(k, address.size() + line.size());
  for (const std::uint8_t byte : address) SendByte(k, byte);
  for (const std::uint8_t byte : line) SendByte(k, byte);
}

void SendCommand(Korax& k, int last) {
  const int end = std::min(last + 1, static_cast<int>(kLineBytes));
  if (end <= 0) return;
  SendLine(k, std::span(k.CommandBuffer).first(static_cast<std::size_t>(end)));
}

namespace {

// Stores a received byte at the next index, holding the answer inside the buffer; returns the
// index the byte was stored at, or -1 when it was dropped.
int StoreAnswerByte(Korax& k, int& index, std::uint8_t byte) {
  if (index < kMaxAnswerLength) {
    ++index;
  } else if (byte != kCr) {
    return -1;
  }
  k.AnswerBuffer[static_cast<std::size_t>(index)] = byte;
  return index;
}

// An answer is being collected up to its CR.
using Collecting = PortHint<&SerialPort::CollectingAnswer>;

}  // namespace

TimedAnswer ReceiveAnswerTimed(Korax& k) {
  int index = 0;
  k.AnswerBuffer[0] = static_cast<std::uint8_t>(PortReceive(k) & 0xFF);
  const std::uint32_t first_tick = ElapsedTicks(k);
  const Collecting collecting(k);
  const Deadline deadline(k.idle, TickStartNs(first_tick + kFirstTimedOutTick));
  while (k.AnswerBuffer[static_cast<std::size_t>(index)] != kCr) {
    if (PortStatus(k) & kDataReady) {
      StoreAnswerByte(k, index, static_cast<std::uint8_t>(PortReceive(k) & 0xFF));
    }
    KeyWaiting(k);
    if (AnswerTimedOut(first_tick, ElapsedTicks(k))) return {0, true, index + 1};
  }
  return {index, false, index + 1};
}

int ReceiveAnswerUntimed(Korax& k) {
  for (;;) {
    const bool ready = (PortStatus(k) & kDataReady) != 0;
    KeyWaiting(k);
    if (ready) break;
  }
  int index = 0;
  k.AnswerBuffer[0] = static_cast<std::uint8_t>(PortReceive(k) & 0xFF);
  const Collecting collecting(k);
  while (k.AnswerBuffer[static_cast<std::size_t>(index)] != kCr) {
    if (PortStatus(k) & kDataReady) {
      StoreAnswerByte(k, index, static_cast<std::uint8_t>(PortReceive(k) & 0xFF));
    }
    KeyWaiting(k);
  }
  return index;
}

void WaitShiftEmpty(Korax& k) {
  // Waits on the line alone: keys typed meanwhile stay queued and must not end the sleep.
  while ((PortStatus(k) & kShiftEmpty) == 0) k.os.waiter.WaitForLine(std::nullopt);
}

}  // namespace korax
