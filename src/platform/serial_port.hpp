// The serial port service: the four port operations on one port, as the PC BIOS offers them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korax {

// The BIOS initialisation byte; only these three values are ever used.
using LineSettings = std::uint8_t;
inline constexpr LineSettings k1200Bps = 0x83;
inline constexpr LineSettings k4800Bps = 0xC3;
inline constexpr LineSettings k9600Bps = 0xE3;

// Status word bits that callers test (line status in the high byte).
inline constexpr std::uint16_t kDataReady = 0x0100;
inline constexpr std::uint16_t kHoldingEmpty = 0x2000;
inline constexpr std::uint16_t kShiftEmpty = 0x4000;
inline constexpr std::uint16_t kTransmitterFree = kHoldingEmpty | kShiftEmpty;

// Bit rate in bits per second for a settings byte; 1200 for anything unknown.
int BitRateOf(LineSettings settings);

// The port service. `port` is the port index, 0 = COM1, 1 = COM2.
// PortStatus returns at once. PortReceive is called only after DataReady and returns the waiting
// byte in the low 8 bits with line-error bits (0 for a clean byte) in the high 8 bits. PortSend
// waits by itself while the transmitter cannot take the byte yet.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  virtual void PortInit(int port, LineSettings settings) = 0;
  virtual void PortSend(int port, std::uint8_t byte) = 0;
  virtual std::uint16_t PortReceive(int port) = 0;
  virtual std::uint16_t PortStatus(int port) = 0;
  // Why the port's device cannot be used right now ("/dev/ttyUSB0: no such device"), or null
  // while it works. A port that has a problem behaves as a dead line.
  virtual const char* Problem(int /*port*/) { return nullptr; }
  // How many times the port's device was lost while in use, so a loss that is over by the
  // time anyone looks is still noticed.
  virtual std::uint32_t Losses(int /*port*/) { return 0; }
  // The caller is collecting an answer up to its CR. Meanwhile the port may hand over the
  // bytes before a line end together with it (a little later, never out of order), so a
  // program that shows whole answers is not woken once per byte.
  virtual void CollectingAnswer(int /*port*/, bool /*collecting*/) {}
  // The caller is sending a line and has `bytes` of it still to send, its CR last; 0 once it
  // is out. A stop signal meanwhile ends the program only once the line is out, or once those
  // bytes would have taken their time on the line: never in the middle of a command.
  virtual void SendingLine(int /*port*/, std::size_t /*bytes*/) {}
  // The caller brings the line to rest: what it takes meanwhile it drops, and what it sends
  // (a lone CR) asks for no answer. None of it is an answer to count or wait for.
  virtual void Resting(int /*port*/, bool /*resting*/) {}
};

}  // namespace korax
