// Serial devices through termios: raw 8N1 without flow control, exclusive use, low latency,
// whole lines from the line discipline, and a device that may vanish and come back.
#include "host/serial_device.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/line_speed.hpp"

namespace korax {

namespace {

// Raw 8N1, receiver on, modem lines and flow control ignored. VMIN 1 so that a read with no
// data gives EAGAIN and a read of 0 bytes means the line hung up. `raw` receives the settings.
bool ConfigureRaw(int fd, LineSettings settings, termios& raw) {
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

// Why a device in use failed: the errors of a pulled adapter or a closed pseudo-terminal are
// a lost line, others are named.
const char* LostReason(int error) {
  const bool lost =
      error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
  return lost ? "line lost" : SerialErrorText(error);
}

// The fix for a device the user may not open, in a few words that fit row 6 with the device's
// name: the group that may use it (dialout on Debian), when its members may read and write it.
std::string GroupHint(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return {};
  if ((facts.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return {};
  const group* owner = getgrgid(facts.st_gid);
  if (owner == nullptr || owner->gr_name == nullptr || facts.st_gid == 0) return {};
  return std::string(": join group ") + owner->gr_name;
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

void SerialDevice::Tell(DeviceState state) const {
  if (watcher_ == nullptr) return;
  watcher_->Changed(port_, state, state == DeviceState::kOpen ? path_.c_str() : problem_.data());
}

void SerialDevice::Fail(int error, DeviceState state) {
  if (fd_ >= 0) close(fd_);  // also drops our flock
  fd_ = -1;
  std::snprintf(problem_.data(), problem_.size(), "%s: %s%s", path_.c_str(), SerialErrorText(error),
                error == EACCES ? GroupHint(path_).c_str() : "");
  Tell(state);
}

bool SerialDevice::Open(LineSettings settings, std::int64_t now_ns) {
  retry_ns_ = now_ns + kReopenIntervalNs;
  if (path_.empty()) {
    std::snprintf(problem_.data(), problem_.size(), "no device given");
    Tell(DeviceState::kCannotOpen);
    return false;
  }
  fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    Fail(errno, DeviceState::kCannotOpen);
    return false;
  }
  ++opening_;
  // flock catches a second KORAX even where TIOCEXCL does not hold (root ignores it).
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    Fail(errno == EWOULDBLOCK ? EBUSY : errno, DeviceState::kCannotOpen);
    return false;
  }
  termios saved{};
  if (tcgetattr(fd_, &saved) != 0 || !ConfigureRaw(fd_, settings, raw_)) {
    Fail(errno, DeviceState::kCannotOpen);
    return false;
  }
  ioctl(fd_, TIOCEXCL);
  // A device lost and opened again may still have the flag we set: it stays ours to undo.
  low_latency_ours_ = AskLowLatency(fd_) || low_latency_ours_;
  if (!saved_valid_) {
    saved_ = saved;
    saved_valid_ = true;
  }
  problem_[0] = '\0';
  queue_may_hold_ = true;
  Tell(DeviceState::kOpen);
  return true;
}

void SerialDevice::Close() {
  if (fd_ < 0) return;
  if (low_latency_ours_) DropLowLatency(fd_);
  if (saved_valid_) {
    ioctl(fd_, TIOCNXCL);
    tcsetattr(fd_, TCSANOW, &saved_);
  }
  close(fd_);
  fd_ = -1;
}

void SerialDevice::Lose(const char* reason, std::int64_t now_ns) {
  if (fd_ >= 0) {
    ++losses_;
    close(fd_);
  }
  fd_ = -1;
  retry_ns_ = now_ns + kReopenIntervalNs;
  std::snprintf(problem_.data(), problem_.size(), "%s: %s", path_.c_str(), reason);
  Tell(DeviceState::kLost);
}

bool SerialDevice::Configure(LineSettings settings, std::int64_t now_ns) {
  if (fd_ < 0) return false;
  if (!ConfigureRaw(fd_, settings, raw_)) {
    Lose(SerialErrorText(errno), now_ns);
    return false;
  }
  return true;
}

bool SerialDevice::SetWholeLines(bool whole, std::int64_t now_ns) {
  if (fd_ < 0) return false;
  const termios tio = whole ? WholeLinesOf(raw_) : raw_;
  if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
    Lose(LostReason(errno), now_ns);
    return false;
  }
  return true;
}

SerialDevice::Sent SerialDevice::Write(std::uint8_t byte, std::int64_t now_ns) {
  for (;;) {
    if (fd_ < 0) return Sent::kLost;
    const ssize_t n = write(fd_, &byte, 1);
    if (n == 1) {
      if (watcher_ != nullptr) watcher_->Wrote(port_, byte);
      queue_may_hold_ = true;
      return Sent::kTaken;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Sent::kFull;
    Lose(n < 0 ? LostReason(errno) : "line lost", now_ns);
    return Sent::kLost;
  }
}

long SerialDevice::Read(std::span<std::uint8_t> into, std::int64_t now_ns) {
  for (;;) {
    if (fd_ < 0) return -1;
    const ssize_t n = read(fd_, into.data(), into.size());
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // A hang-up (0 bytes) or an I/O error: a pulled adapter or a closed pseudo-terminal.
    Lose(n == 0 ? "line lost" : LostReason(errno), now_ns);
    return -1;
  }
}

int SerialDevice::OutputQueue() const {
  if (fd_ < 0 || !queue_may_hold_) return 0;
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
  if (queued == 0) queue_may_hold_ = false;
  return queued;
}

}  // namespace korax
