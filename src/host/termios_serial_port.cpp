// The port service over the two lines: a device opened on first use and again when it comes
// back, bytes released to it at the line rate, bytes read from it into the receive queue, and
// whole lines switched on while an answer is collected.
#include "host/termios_serial_port.hpp"

#include <poll.h>

#include <algorithm>

#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"

namespace korax {

namespace {
// Settings changed under bytes still leaving would garble them: closing lets the last ones go
// first, but never hangs on a device that does not drain.
constexpr std::int64_t kCloseDrainLimitNs = 250'000'000;
}  // namespace

TermiosSerialPort::TermiosSerialPort(std::array<std::string, kSerialPorts> devices)
    : lines_{Line(0, std::move(devices[0])), Line(1, std::move(devices[1]))} {}

TermiosSerialPort::~TermiosSerialPort() {
  for (Line& line : lines_) Close(line);
}

const std::string& TermiosSerialPort::device(int port) const {
  static const std::string kNone;
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return kNone;
  return lines_[static_cast<std::size_t>(port)].device.path();
}

void TermiosSerialPort::set_watcher(SerialWatcher* watcher) {
  for (Line& line : lines_) line.device.set_watcher(watcher);
}

TermiosSerialPort::Line* TermiosSerialPort::Use(int port) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return nullptr;
  Line& line = lines_[static_cast<std::size_t>(port)];
  if (!line.used) {
    line.used = true;
    Open(line, MonotonicNowNs());
  }
  return &line;
}

void TermiosSerialPort::Open(Line& line, std::int64_t now) {
  if (!line.device.Open(line.settings, now)) return;
  line.transmitter.Reset(now);
  line.lines.Reset();
  line.look_ns = now;
}

void TermiosSerialPort::Close(Line& line) {
  if (!line.device.is_open()) return;
  const std::int64_t give_up = MonotonicNowNs() + kCloseDrainLimitNs;
  for (std::int64_t now = MonotonicNowNs(); now < give_up; now = MonotonicNowNs()) {
    Flush(line, now);
    if (!line.device.is_open()) return;
    if ((TransmitterStatus(line, now) & kShiftEmpty) != 0) break;
    SleepUntilNs(std::min(give_up, now + 2'000'000));
  }
  line.device.Close();
}

std::uint16_t TermiosSerialPort::TransmitterStatus(const Line& line, std::int64_t now) const {
  return line.transmitter.Status(now, line.device.OutputQueue());
}

void TermiosSerialPort::Flush(Line& line, std::int64_t now) {
  while (line.transmitter.pending() > 0) {
    // A full device takes the rest later; a lost one has said why.
    if (line.device.Write(line.transmitter.front(), now) != SerialDevice::Sent::kTaken) return;
    line.transmitter.Pop();
  }
}

void TermiosSerialPort::Drain(Line& line, std::int64_t now) {
  line.look_ns = now + kDeviceLookIntervalNs;
  while (line.device.is_open() && !line.received.full()) {
    const std::span<std::uint8_t> room = line.received.FreeRun();
    const long n = line.device.Read(room, now);
    if (n <= 0) return;
    line.received.Added(static_cast<std::size_t>(n));
    line.lines.BytesCame(now);
    // A short read took all the device had: asking again now would only find nothing.
    if (static_cast<std::size_t>(n) < room.size()) return;
  }
}

void TermiosSerialPort::ServiceLine(Line& line, std::int64_t now, Look look) {
  if (!line.used) return;
  line.seen_ns = now;
  if (!line.device.is_open()) {
    if (now >= line.device.retry_ns()) Open(line, now);
    if (!line.device.is_open()) return;
  }
  Flush(line, now);
  if (line.lines.HoldRanOut(now)) {
    // Back to byte by byte: what the discipline held without a line end is readable now.
    if (!line.device.SetWholeLines(false, now)) return;
    line.lines.HoldEnded();
    look = Look::kNow;
  }
  // With bytes queued there is something to report already; with none, the device is read
  // only when its look is due, the waiter's poll watching it in between.
  if (look == Look::kNow || (line.received.empty() && now >= line.look_ns)) Drain(line, now);
  if (line.lines.WantsWholeLines(line.received.empty()) && line.device.SetWholeLines(true, now)) {
    line.lines.LinesOn(now);
  }
}

void TermiosSerialPort::CollectingAnswer(int port, bool collecting) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return;
  Line& line = lines_[static_cast<std::size_t>(port)];
  if (!line.used) return;
  line.lines.Collecting(collecting);
  if (collecting) ServiceLine(line, MonotonicNowNs(), Look::kWhenDue);
}

void TermiosSerialPort::SendingLine(int port, std::size_t bytes) {
  if (bytes == 0 || port < 0 || port >= static_cast<int>(kSerialPorts)) {
    HoldEndingSignals(0);
    return;
  }
  const Line& line = lines_[static_cast<std::size_t>(port)];
  // The bytes still to come, and those the transmitter holds yet.
  const auto waiting = static_cast<std::int64_t>(bytes + line.transmitter.pending() + 2);
  HoldEndingSignals(MonotonicNowNs() + waiting * line.transmitter.byte_ns() + kLineHoldMarginNs);
}

void TermiosSerialPort::NotePolled(int port, short events, short revents) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return;
  Line& line = lines_[static_cast<std::size_t>(port)];
  if (!line.used) return;
  const std::int64_t now = MonotonicNowNs();
  if ((revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
    ServiceLine(line, now, Look::kNow);  // also finds a hang-up
    return;
  }
  // A poll that watched for input and saw none stands for a look at the device.
  if ((events & POLLIN) != 0 && line.device.is_open()) line.look_ns = now + kDeviceLookIntervalNs;
  ServiceLine(line, now, Look::kWhenDue);
}

void TermiosSerialPort::Service() {
  const std::int64_t now = MonotonicNowNs();
  for (Line& line : lines_) ServiceLine(line, now, Look::kNow);
}

void TermiosSerialPort::PortInit(int port, LineSettings settings) {
  Line* line = Use(port);
  if (line == nullptr) return;
  line->settings = settings;
  line->transmitter.SetRate(settings);
  line->device.Configure(settings, MonotonicNowNs());
  line->lines.Raw();
}

void TermiosSerialPort::PortSend(int port, std::uint8_t byte) {
  Line* line = Use(port);
  if (line == nullptr) return;
  std::int64_t now = MonotonicNowNs();
  ServiceLine(*line, now, Look::kWhenDue);
  const std::int64_t give_up = now + kStuckSendLimitNs;
  // Wait, sleeping, until the holding register is free; a dead line takes the byte at once.
  while (line->device.is_open() && (TransmitterStatus(*line, now) & kHoldingEmpty) == 0 &&
         now < give_up) {
    ThrowIfSignalledInBusyLoop();
    if (line->transmitter.holding_until_ns() > now) {
      SleepUntilNs(line->transmitter.holding_until_ns());
    } else {
      // The device itself is full: wait until it can take a byte, a byte time at most.
      pollfd p{line->device.fd(), POLLOUT, 0};
      poll(&p, 1,
           static_cast<int>(std::max<std::int64_t>(1, line->transmitter.byte_ns() / 1'000'000)));
    }
    now = MonotonicNowNs();
    ServiceLine(*line, now, Look::kWhenDue);
  }
  if (!line->device.is_open()) return;  // dead line: the byte is dropped
  if (line->transmitter.Accept(byte, now)) Flush(*line, now);
}

std::uint16_t TermiosSerialPort::PortReceive(int port) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return 0;
  return lines_[static_cast<std::size_t>(port)].received.Take();
}

std::uint16_t TermiosSerialPort::PortStatus(int port) {
  ThrowIfSignalledInBusyLoop();
  Line* line = Use(port);
  if (line == nullptr) return kTransmitterFree;
  const std::int64_t now = MonotonicNowNs();
  ServiceLine(*line, now, Look::kWhenDue);
  const std::uint16_t data = line->received.empty() ? 0 : kDataReady;
  // A dead line: nothing holds a byte.
  if (!line->device.is_open()) return data | kTransmitterFree;
  return data | TransmitterStatus(*line, now);
}

const char* TermiosSerialPort::Problem(int port) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return "no such port";
  return Use(port)->device.problem();
}

std::uint32_t TermiosSerialPort::Losses(int port) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return 0;
  return lines_[static_cast<std::size_t>(port)].device.losses();
}

PortWakeup TermiosSerialPort::Wakeup(int port, std::int64_t now_ns) const {
  PortWakeup w;
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return w;
  const Line& line = lines_[static_cast<std::size_t>(port)];
  if (!line.used) return w;
  auto consider = [&w](std::optional<std::int64_t> t) {
    if (t && (!w.at_ns || *t < *w.at_ns)) w.at_ns = t;
  };
  if (!line.device.is_open()) {
    consider(line.device.retry_ns());
    return w;
  }
  w.fd = line.device.fd();
  w.opening = line.device.opening();
  if (!line.received.full()) w.events |= POLLIN;
  if (line.transmitter.pending() > 0) w.events |= POLLOUT;  // wake when the device takes bytes
  consider(line.lines.deadline_ns());
  // The change the program has not seen yet, though its time may have come while the program
  // went from its last look to this sleep: then the sleep waits for nothing.
  consider(line.transmitter.NextChange(std::min(line.seen_ns, now_ns)));
  // The device is still draining.
  if (line.device.OutputQueue() > 0) consider(now_ns + line.transmitter.byte_ns());
  return w;
}

}  // namespace korax
