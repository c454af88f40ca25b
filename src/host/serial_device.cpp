// Serial devices through termios: raw 8N1 without flow control, exclusive use, a transmitter
// paced at the line rate, and a device that may vanish and come back.
#include "host/serial_device.hpp"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/line_speed.hpp"
#include "host/monotonic_clock.hpp"
#include "host/signals.hpp"

namespace korax {

namespace {

std::int64_t ByteTimeNs(LineSettings settings) { return 10 * kNsPerSecond / BitRateOf(settings); }

// Raw 8N1, receiver on, modem lines and flow control ignored. VMIN 1 so that a read with no
// data gives EAGAIN and a read of 0 bytes means the line hung up. `raw` receives the settings.
bool Configure(int fd, LineSettings settings, termios& raw) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  tio.c_iflag |= IGNBRK;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, SpeedOfBps(BitRateOf(settings)));
  cfsetospeed(&tio, SpeedOfBps(BitRateOf(settings)));
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return false;
  raw = tio;
  return true;
}

// The raw settings with the line discipline collecting lines that end in CR or LF. Every
// editing and signal character is switched off, so each byte is kept exactly as it came.
termios WholeLinesOf(const termios& raw) {
  termios tio = raw;
  tio.c_lflag |= ICANON;
  for (cc_t& c : tio.c_cc) c = _POSIX_VDISABLE;
  tio.c_cc[VEOL] = '\r';
  return tio;
}

// Asks the driver to hand received bytes over at once. A USB adapter otherwise holds an
// answer shorter than its packet for its latency timer (16 ms on FTDI's), on every exchange.
// The flag is one a user may change; devices without it (pseudo-terminals) refuse the ask,
// which costs nothing. True when the flag was off and we turned it on.
bool AskLowLatency(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) != 0 || (info.flags & ASYNC_LOW_LATENCY) != 0) return false;
  info.flags |= ASYNC_LOW_LATENCY;
  return ioctl(fd, TIOCSSERIAL, &info) == 0;
}

void DropLowLatency(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) != 0 || (info.flags & ASYNC_LOW_LATENCY) == 0) return;
  info.flags &= ~ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &info);
}

bool IsLostError(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

}  // namespace

const char* SerialErrorText(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EBUSY:
    case EWOULDBLOCK:
      return "in use by another program";
    case ENOTTY:
    case EINVAL:
      return "not a serial device";
    case EIO:
      return "line lost";
    default:
      return std::strerror(error);
  }
}

TermiosSerialPort::TermiosSerialPort(std::array<std::string, kSerialPorts> devices) {
  for (std::size_t i = 0; i < kSerialPorts; ++i) {
    lines_[i].device = std::move(devices[i]);
    lines_[i].byte_ns = ByteTimeNs(lines_[i].settings);
  }
}

TermiosSerialPort::~TermiosSerialPort() {
  for (Line& line : lines_) Close(line);
}

const std::string& TermiosSerialPort::device(int port) const {
  static const std::string kNone;
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return kNone;
  return lines_[static_cast<std::size_t>(port)].device;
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
  line.retry_ns = now + kReopenIntervalNs;
  auto fail = [&](int error) {
    if (line.fd >= 0) close(line.fd);  // also drops our flock
    line.fd = -1;
    std::snprintf(line.problem.data(), line.problem.size(), "%s: %s", line.device.c_str(),
                  SerialErrorText(error));
    Tell(line, DeviceState::kCannotOpen);
  };
  if (line.device.empty()) {
    std::snprintf(line.problem.data(), line.problem.size(), "no device given");
    Tell(line, DeviceState::kCannotOpen);
    return;
  }
  line.fd = open(line.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.fd < 0) return fail(errno);
  ++line.opening;
  // flock catches a second KORAX even where TIOCEXCL does not hold (root ignores it).
  if (flock(line.fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  termios saved{};
  if (tcgetattr(line.fd, &saved) != 0) return fail(errno);
  if (!Configure(line.fd, line.settings, line.raw)) return fail(errno);
  ioctl(line.fd, TIOCEXCL);
  // A device lost and opened again may still have the flag we set: it stays ours to undo.
  line.low_latency_ours = AskLowLatency(line.fd) || line.low_latency_ours;
  if (!line.saved_valid) {
    line.saved = saved;
    line.saved_valid = true;
  }
  line.problem[0] = '\0';
  line.byte_ns = ByteTimeNs(line.settings);
  line.holding_until_ns = now;
  line.line_free_ns = now;
  line.pending_count = 0;
  line.look_ns = now;
  line.device_queue_may_hold = true;
  line.whole_lines = false;
  line.quiet_since_hold = false;
  Tell(line, DeviceState::kOpen);
}

// Settings changed under bytes still leaving would garble them: let the last ones go first,
// but never hang on a device that does not drain.
constexpr std::int64_t kCloseDrainLimitNs = 250'000'000;

void TermiosSerialPort::Close(Line& line) {
  if (line.fd < 0) return;
  const std::int64_t give_up = MonotonicNowNs() + kCloseDrainLimitNs;
  for (std::int64_t now = MonotonicNowNs(); now < give_up; now = MonotonicNowNs()) {
    Flush(line, now);
    if (line.fd < 0) return;
    if (line.pending_count == 0 && DeviceQueue(line) == 0 && now >= line.line_free_ns) break;
    SleepUntilNs(std::min(give_up, now + 2'000'000));
  }
  if (line.low_latency_ours) DropLowLatency(line.fd);
  if (line.saved_valid) {
    ioctl(line.fd, TIOCNXCL);
    tcsetattr(line.fd, TCSANOW, &line.saved);
  }
  close(line.fd);
  line.fd = -1;
}

void TermiosSerialPort::Lose(Line& line, const char* reason, std::int64_t now) {
  if (line.fd >= 0) {
    ++line.losses;
    close(line.fd);
  }
  line.fd = -1;
  line.pending_count = 0;
  line.whole_lines = false;
  line.retry_ns = now + kReopenIntervalNs;
  std::snprintf(line.problem.data(), line.problem.size(), "%s: %s", line.device.c_str(), reason);
  Tell(line, DeviceState::kLost);
}

void TermiosSerialPort::Tell(const Line& line, DeviceState state) const {
  if (watcher_ == nullptr) return;
  const int port = static_cast<int>(&line - lines_.data());
  watcher_->Changed(port, state,
                    state == DeviceState::kOpen ? line.device.c_str() : line.problem.data());
}

int TermiosSerialPort::DeviceQueue(const Line& line) const {
  if (line.fd < 0 || !line.device_queue_may_hold) return 0;
  int queued = 0;
  if (ioctl(line.fd, TIOCOUTQ, &queued) != 0) return 0;
  if (queued == 0) line.device_queue_may_hold = false;
  return queued;
}

void TermiosSerialPort::Flush(Line& line, std::int64_t now) {
  while (line.fd >= 0 && line.pending_count > 0) {
    const ssize_t n = write(line.fd, &line.pending[line.pending_head], 1);
    if (n == 1) {
      if (watcher_ != nullptr) {
        watcher_->Wrote(static_cast<int>(&line - lines_.data()), line.pending[line.pending_head]);
      }
      line.device_queue_may_hold = true;
      line.pending_head = (line.pending_head + 1) % kPendingSendBytes;
      --line.pending_count;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // device full: later
    Lose(line, n < 0 && !IsLostError(errno) ? SerialErrorText(errno) : "line lost", now);
    return;
  }
}

void TermiosSerialPort::Drain(Line& line, std::int64_t now) {
  line.look_ns = now + kDeviceLookIntervalNs;
  while (line.fd >= 0 && line.rx_count < kReceiveQueueBytes) {
    // Read straight into the free run of the ring.
    const std::size_t tail = (line.rx_head + line.rx_count) % kReceiveQueueBytes;
    const std::size_t room =
        std::min(kReceiveQueueBytes - line.rx_count, kReceiveQueueBytes - tail);
    const ssize_t n = read(line.fd, line.rx.data() + tail, room);
    if (n > 0) {
      line.rx_count += static_cast<std::size_t>(n);
      line.quiet_since_hold = false;
      // With whole lines, a read ends at a line end (or takes a line that filled the
      // discipline's buffer): the hold starts again from here.
      if (line.whole_lines) line.hold_until_ns = now + kLineHoldNs;
      // A short read took all the device had: asking again now would only find nothing.
      if (static_cast<std::size_t>(n) < room) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A hang-up (0 bytes) or an I/O error: a pulled adapter or a closed pseudo-terminal.
    Lose(line, n == 0 ? "line lost" : (IsLostError(errno) ? "line lost" : SerialErrorText(errno)),
         now);
    return;
  }
}

void TermiosSerialPort::ServiceLine(Line& line, std::int64_t now, Look look) {
  if (!line.used) return;
  if (line.fd < 0) {
    if (now >= line.retry_ns) Open(line, now);
    if (line.fd < 0) return;
  }
  Flush(line, now);
  if (line.whole_lines && now >= line.hold_until_ns) {
    // Back to byte by byte: what the discipline held without a line end is readable now.
    if (!SetWholeLines(line, false, now)) return;
    line.quiet_since_hold = true;
    look = Look::kNow;
  }
  // With bytes queued there is something to report already; with none, the device is read
  // only when its look is due, the waiter's poll watching it in between.
  if (look == Look::kNow || (line.rx_count == 0 && now >= line.look_ns)) Drain(line, now);
  // Whole lines once everything taken in is handed over, so none of it waits behind a line end.
  if (line.collecting && !line.whole_lines && !line.quiet_since_hold && line.rx_count == 0) {
    SetWholeLines(line, true, now);
  }
}

bool TermiosSerialPort::SetWholeLines(Line& line, bool whole, std::int64_t now) {
  if (line.fd < 0) return false;
  const termios tio = whole ? WholeLinesOf(line.raw) : line.raw;
  if (tcsetattr(line.fd, TCSANOW, &tio) != 0) {
    Lose(line, IsLostError(errno) ? "line lost" : SerialErrorText(errno), now);
    return false;
  }
  line.whole_lines = whole;
  if (whole) line.hold_until_ns = now + kLineHoldNs;
  return true;
}

void TermiosSerialPort::CollectingAnswer(int port, bool collecting) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return;
  Line& line = lines_[static_cast<std::size_t>(port)];
  if (!line.used) return;
  line.collecting = collecting;
  // Ending a collection leaves whole lines on until the hold runs out: answers that follow
  // each other come as whole lines without a settings change between them.
  if (!collecting) return;
  // A new answer may ask for whole lines even right after a hold ran out on a quiet line.
  line.quiet_since_hold = false;
  ServiceLine(line, MonotonicNowNs(), Look::kWhenDue);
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
  if ((events & POLLIN) != 0 && line.fd >= 0) line.look_ns = now + kDeviceLookIntervalNs;
  ServiceLine(line, now, Look::kWhenDue);
}

void TermiosSerialPort::Service() {
  const std::int64_t now = MonotonicNowNs();
  for (Line& line : lines_) ServiceLine(line, now, Look::kNow);
}

bool TermiosSerialPort::HoldingFree(const Line& line, std::int64_t now) const {
  return now >= line.holding_until_ns && line.pending_count == 0 &&
         DeviceQueue(line) < kDeviceQueueBusyBytes;
}

// The byte goes to the device at once: the model lets at most one byte wait behind the one on
// the line, so the device is never more than that ahead of the line, and nothing is left
// unwritten when the program stops sending.
void TermiosSerialPort::Accept(Line& line, std::uint8_t byte, std::int64_t now) {
  if (line.pending_count >= kPendingSendBytes) return;  // a device that takes nothing
  const std::int64_t start = std::max(now, line.line_free_ns);
  line.holding_until_ns = start;
  line.line_free_ns = start + line.byte_ns;
  line.pending[(line.pending_head + line.pending_count) % kPendingSendBytes] = byte;
  ++line.pending_count;
  Flush(line, now);
}

void TermiosSerialPort::PortInit(int port, LineSettings settings) {
  Line* line = Use(port);
  if (line == nullptr) return;
  line->settings = settings;
  line->byte_ns = ByteTimeNs(settings);
  if (line->fd >= 0 && !Configure(line->fd, settings, line->raw)) {
    Lose(*line, SerialErrorText(errno), MonotonicNowNs());
  }
  line->whole_lines = false;
}

void TermiosSerialPort::PortSend(int port, std::uint8_t byte) {
  Line* line = Use(port);
  if (line == nullptr) return;
  std::int64_t now = MonotonicNowNs();
  ServiceLine(*line, now, Look::kWhenDue);
  const std::int64_t give_up = now + kStuckSendLimitNs;
  // Wait, sleeping, until the holding register is free; a dead line takes the byte at once.
  while (line->fd >= 0 && !HoldingFree(*line, now) && now < give_up) {
    ThrowIfSignalled();
    if (line->holding_until_ns > now) {
      SleepUntilNs(line->holding_until_ns);
    } else {
      // The device itself is full: wait until it can take a byte, a byte time at most.
      pollfd p{line->fd, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(std::max<std::int64_t>(1, line->byte_ns / 1'000'000)));
    }
    now = MonotonicNowNs();
    ServiceLine(*line, now, Look::kWhenDue);
  }
  if (line->fd < 0) return;  // dead line: the byte is dropped
  Accept(*line, byte, now);
}

std::uint16_t TermiosSerialPort::PortReceive(int port) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return 0;
  Line& line = lines_[static_cast<std::size_t>(port)];
  if (line.rx_count == 0) return 0;
  const std::uint8_t byte = line.rx[line.rx_head];
  line.rx_head = (line.rx_head + 1) % kReceiveQueueBytes;
  --line.rx_count;
  return byte;
}

std::uint16_t TermiosSerialPort::PortStatus(int port) {
  ThrowIfSignalled();
  Line* line = Use(port);
  if (line == nullptr) return kTransmitterFree;
  const std::int64_t now = MonotonicNowNs();
  ServiceLine(*line, now, Look::kWhenDue);
  std::uint16_t status = 0;
  if (line->rx_count > 0) status |= kDataReady;
  if (line->fd < 0) return status | kTransmitterFree;  // dead line: nothing holds a byte
  const int queued = DeviceQueue(*line);
  if (now >= line->holding_until_ns && line->pending_count == 0 && queued < kDeviceQueueBusyBytes) {
    status |= kHoldingEmpty;
  }
  if (line->pending_count == 0 && queued == 0 && now >= line->line_free_ns) status |= kShiftEmpty;
  return status;
}

const char* TermiosSerialPort::Problem(int port) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return "no such port";
  Line* line = Use(port);
  return line->problem[0] != '\0' ? line->problem.data() : nullptr;
}

std::uint32_t TermiosSerialPort::Losses(int port) {
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return 0;
  return lines_[static_cast<std::size_t>(port)].losses;
}

PortWakeup TermiosSerialPort::Wakeup(int port, std::int64_t now_ns) const {
  PortWakeup w;
  if (port < 0 || port >= static_cast<int>(kSerialPorts)) return w;
  const Line& line = lines_[static_cast<std::size_t>(port)];
  if (!line.used) return w;
  auto consider = [&w](std::int64_t t) {
    if (!w.at_ns || t < *w.at_ns) w.at_ns = t;
  };
  if (line.fd < 0) {
    consider(line.retry_ns);
    return w;
  }
  w.fd = line.fd;
  w.opening = line.opening;
  if (line.rx_count < kReceiveQueueBytes) w.events |= POLLIN;
  if (line.pending_count > 0) w.events |= POLLOUT;  // wake when the device takes bytes again
  if (line.whole_lines) consider(line.hold_until_ns);
  if (line.holding_until_ns > now_ns) consider(line.holding_until_ns);
  if (line.line_free_ns > now_ns) consider(line.line_free_ns);
  if (DeviceQueue(line) > 0) consider(now_ns + line.byte_ns);  // the device is still draining
  return w;
}

}  // namespace korax
