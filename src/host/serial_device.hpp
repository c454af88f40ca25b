// The serial port service on Linux tty devices (real ports, USB adapters, pseudo-terminals),
// with the PC's transmitter modelled at the line rate and a bounded receive queue.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/serial_watcher.hpp"
#include "platform/serial_port.hpp"

namespace korax {

inline constexpr std::size_t kSerialPorts = 2;  // COM1, COM2
inline constexpr std::size_t kReceiveQueueBytes = 4096;
inline constexpr std::size_t kPendingSendBytes = 16;
inline constexpr std::size_t kProblemTextBytes = 160;
// The device's own output queue counts as busy from this many bytes on.
inline constexpr int kDeviceQueueBusyBytes = 16;
inline constexpr std::int64_t kReopenIntervalNs = 1'000'000'000;
// How long a send waits for a device that takes no bytes before it gives the byte up.
inline constexpr std::int64_t kStuckSendLimitNs = 2'000'000'000;
// A status read with nothing queued looks at the device itself at most this often; the
// waiter's poll looks in between, so a polling loop does not pay a read() per status.
inline constexpr std::int64_t kDeviceLookIntervalNs = 1'000'000;
// While answers are collected the device hands over whole lines: the line discipline keeps the
// bytes before a CR or LF and wakes the program at the line end. Bytes without a line end are
// held this long at most (as a USB adapter's latency timer holds them), and the device goes
// back to byte by byte once this long has passed without a line end.
inline constexpr std::int64_t kLineHoldNs = 20'000'000;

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
  void set_watcher(SerialWatcher* watcher) { watcher_ = watcher; }

 private:
  struct Line {
    std::string device;
    bool used = false;
    int fd = -1;
    bool saved_valid = false;
    termios saved{};                // the device's settings before we took it, put back on close
    termios raw{};                  // our byte-by-byte settings, the base of the whole-line ones
    bool low_latency_ours = false;  // we asked the driver for low latency: undone on close
    LineSettings settings = k1200Bps;
    std::int64_t byte_ns = 0;  // 10 bit times at the current rate
    // The modelled transmitter: the last accepted byte waits in the holding register until
    // holding_until_ns, then shifts out until line_free_ns.
    std::int64_t holding_until_ns = 0;
    std::int64_t line_free_ns = 0;
    // Bytes the device would not take yet (its own buffer full), oldest first.
    std::array<std::uint8_t, kPendingSendBytes> pending{};
    std::size_t pending_head = 0;
    std::size_t pending_count = 0;
    std::array<std::uint8_t, kReceiveQueueBytes> rx{};
    std::size_t rx_head = 0;
    std::size_t rx_count = 0;
    std::array<char, kProblemTextBytes> problem{};  // empty while the device works
    std::int64_t retry_ns = 0;
    std::uint32_t opening = 0;
    std::uint32_t losses = 0;  // times an open device was lost
    // When a status read next looks at the device for input (a read() that may find nothing).
    std::int64_t look_ns = 0;
    // False once TIOCOUTQ said empty and nothing was written since: only our writes fill it.
    mutable bool device_queue_may_hold = true;
    bool collecting = false;         // an answer is being collected up to its CR
    bool whole_lines = false;        // the device is set to hand over whole lines
    std::int64_t hold_until_ns = 0;  // then it goes back to byte by byte, showing what it held
    // A hold ran out and nothing came since: whole lines wait for the next byte, so a silent
    // line costs no settings changes.
    bool quiet_since_hold = false;
  };

  Line* Use(int port);
  void Open(Line& line, std::int64_t now);
  void Close(Line& line);
  void Lose(Line& line, const char* reason, std::int64_t now);
  enum class Look { kNow, kWhenDue };  // whether the device is read for input now
  void ServiceLine(Line& line, std::int64_t now, Look look);
  void Flush(Line& line, std::int64_t now);
  bool HoldingFree(const Line& line, std::int64_t now) const;
  void Drain(Line& line, std::int64_t now);
  int DeviceQueue(const Line& line) const;
  void Accept(Line& line, std::uint8_t byte, std::int64_t now);
  // Sets the device to whole lines or byte by byte; false (and the line lost) on failure.
  bool SetWholeLines(Line& line, bool whole, std::int64_t now);

  void Tell(const Line& line, DeviceState state) const;

  std::array<Line, kSerialPorts> lines_;
  SerialWatcher* watcher_ = nullptr;
};

// The reason text for an errno from opening or using a serial device.
const char* SerialErrorText(int error);

}  // namespace korax
