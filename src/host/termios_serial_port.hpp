// The serial port service on Linux tty devices, for the two ports: each a device, the PC's
// transmitter modelled at the line rate, a bounded receive queue, and whole lines from the
// device while an answer is collected.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/receive_queue.hpp"
#include "host/serial_device.hpp"
#include "host/serial_watcher.hpp"
#include "host/transmitter_model.hpp"
#include "host/whole_line_switch.hpp"
#include "platform/serial_port.hpp"

namespace korax {

inline constexpr std::size_t kSerialPorts = 2;  // COM1, COM2
// What a stop waits for a line beyond its bytes' time on the line: the device's own delays.
inline constexpr std::int64_t kLineHoldMarginNs = 100'000'000;
// How long a send waits for a device that takes no bytes before it gives the byte up.
inline constexpr std::int64_t kStuckSendLimitNs = 2'000'000'000;
// A status read with nothing queued looks at the device itself at most this often; the
// waiter's poll looks in between, so a polling loop does not pay a read() per status.
inline constexpr std::int64_t kDeviceLookIntervalNs = 1'000'000;

// What the waiter should watch for one port: its descriptor and events, and the time at which
// the port's state changes by itself (a byte leaving, a retry of a missing device).
struct PortWakeup {
  int fd = -1;
  short events = 0;
  std::optional<std::int64_t> at_ns;
  // Counts the device's openings, so a watcher tells a reopened device from the old one even
  // when it got the same descriptor number.
  std::uint32_t opening = 0;
};

class TermiosSerialPort : public SerialPort {
 public:
  // `devices[i]` is the device for port index i. A port's device is opened on its first use.
  explicit TermiosSerialPort(std::array<std::string, kSerialPorts> devices);
  ~TermiosSerialPort() override;
  TermiosSerialPort(const TermiosSerialPort&) = delete;
  TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

  void PortInit(int port, LineSettings settings) override;
  void PortSend(int port, std::uint8_t byte) override;
  std::uint16_t PortReceive(int port) override;
  std::uint16_t PortStatus(int port) override;
  const char* Problem(int port) override;
  std::uint32_t Losses(int port) override;
  void CollectingAnswer(int port, bool collecting) override;
  // Holds the ending signals until the line is out, for as long as its bytes take at the
  // line's rate and a margin for the device.
  void SendingLine(int port, std::size_t bytes) override;

  // For the waiter. A port never used has nothing to watch.
  PortWakeup Wakeup(int port, std::int64_t now_ns) const;
  // Takes in what arrived, releases the bytes that are due and retries missing devices, on
  // every port in use. Never blocks.
  void Service();
  // What the waiter's poll found for the port's descriptor (its revents): readable means the
  // device is read at once, nothing means it need not be read for a while.
  // `events` is what it watched for (0: the descriptor was not polled).
  void NotePolled(int port, short events, short revents);

  const std::string& device(int port) const;
  // Told of every byte a device takes and of every change of its state; null: nobody.
  void set_watcher(SerialWatcher* watcher);

 private:
  struct Line {
    Line(int port, std::string path) : device(port, std::move(path)) {}
    SerialDevice device;
    bool used = false;
    LineSettings settings = k1200Bps;
    TransmitterModel transmitter{k1200Bps};
    ReceiveQueue received;
    WholeLineSwitch lines;
    // When a status read next looks at the device for input (a read() that may find nothing).
    std::int64_t look_ns = 0;
    // The last time the program could see the transmitter: a status read, or the end of a wait
    // it could look after. A change after it wakes the waiter even once it has passed, so a
    // sleep that begins late still ends for a change the program was waiting for.
    std::int64_t seen_ns = 0;
  };

  Line* Use(int port);
  void Open(Line& line, std::int64_t now);
  // Lets the last bytes leave (within a bound), then closes the device.
  void Close(Line& line);
  enum class Look { kNow, kWhenDue };  // whether the device is read for input now
  void ServiceLine(Line& line, std::int64_t now, Look look);
  // Hands the bytes the transmitter released to the device, as far as it takes them.
  void Flush(Line& line, std::int64_t now);
  // Reads the device into the receive queue, as far as it has bytes and the queue room.
  void Drain(Line& line, std::int64_t now);
  std::uint16_t TransmitterStatus(const Line& line, std::int64_t now) const;

  std::array<Line, kSerialPorts> lines_;
};

}  // namespace korax
