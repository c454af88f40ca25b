// The line log's text form, its entry splitting over a fixed buffer, the non-blocking log file
// and the port decorator.
#include "host/line_log.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/monotonic_clock.hpp"
#include "text/outside_text.hpp"

namespace korax {

namespace {

constexpr std::size_t kNoteChars = 160;
// The longest entry: stamp, " > ", every byte in its four-character form, the line feed.
constexpr std::size_t kMaxEntryChars = kLogStampChars + 3 + 4 * kLogEntryBytes + 1;
constexpr std::size_t kMaxNoteChars = kLogStampChars + 3 + kNoteChars + 1;
static_assert(kMaxEntryChars < kLogBufferBytes && kMaxNoteChars < kLogBufferBytes);

constexpr char kHex[] = "0123456789ABCDEF";

void CopyBounded(std::span<char> into, const char* text) {
  if (into.empty()) return;
  const std::size_t n = std::min(std::strlen(text), into.size() - 1);
  std::memcpy(into.data(), text, n);
  into[n] = '\0';
}

}  // namespace

LogTime LogTimeNow() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  return LogTime{static_cast<std::int64_t>(wall.tv_sec) * kNsPerSecond + wall.tv_nsec,
                 MonotonicNowNs()};
}

void FormatLogStamp(std::int64_t wall_ns, std::span<char, kLogStampChars> out) {
  std::int64_t seconds = wall_ns / kNsPerSecond;
  std::int64_t ns = wall_ns % kNsPerSecond;
  if (ns < 0) {
    ns += kNsPerSecond;
    --seconds;
  }
  // localtime_r is the costly part; the date and time change once a second at most.
  thread_local std::int64_t cached_second = -1;
  thread_local std::array<char, 20> cached{};
  if (seconds != cached_second) {
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d",
                  (local.tm_year + 1900) % 10000, (local.tm_mon + 1) % 100, local.tm_mday % 100,
                  local.tm_hour % 100, local.tm_min % 100, local.tm_sec % 100);
    std::memcpy(cached.data(), text.data(), 19);
    cached_second = seconds;
  }
  std::memcpy(out.data(), cached.data(), 19);
  out[19] = '.';
  std::int64_t us = ns / 1000;
  for (std::size_t i = kLogStampChars; i-- > 20;) {
    out[i] = static_cast<char>('0' + us % 10);
    us /= 10;
  }
}

std::size_t FormatLogByte(std::uint8_t byte, std::span<char, 4> out) {
  if (byte >= 32 && byte <= 126 && byte != '<') {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  out[0] = '<';
  if (byte == '\r' || byte == '\n') {
    out[1] = byte == '\r' ? 'C' : 'L';
    out[2] = byte == '\r' ? 'R' : 'F';
  } else {
    out[1] = kHex[byte >> 4];
    out[2] = kHex[byte & 0x0F];
  }
  out[3] = '>';
  return 4;
}

void LineLog::Append(std::string_view text) {
  // Begin made room for the longest entry, so this never truncates; the check keeps it so.
  const std::size_t n = std::min(text.size(), out_.size() - used_);
  std::memcpy(out_.data() + used_, text.data(), n);
  used_ += n;
}

void LineLog::Begin(char mark, const LogTime& at) {
  const std::size_t room = mark == '#' ? kMaxNoteChars : kMaxEntryChars;
  if (out_.size() - used_ < room) Flush();
  if (stopped_) return;
  if (out_.size() - used_ < room) {
    Stop("the log file has taken nothing for too long");
    return;
  }
  std::array<char, kLogStampChars> stamp{};
  FormatLogStamp(at.wall_ns, stamp);
  Append(std::string_view(stamp.data(), stamp.size()));
  const std::array<char, 3> separator{' ', mark, ' '};
  Append(std::string_view(separator.data(), separator.size()));
  in_entry_ = true;
  entry_bytes_ = 0;
}

void LineLog::Byte(LineDirection direction, std::uint8_t byte, const LogTime& at) {
  if (stopped_) return;
  if (in_entry_ && direction != direction_) EndEntry();
  if (!in_entry_) {
    Begin(direction == LineDirection::kToDrive ? '>' : '<', at);
    if (stopped_) return;
    direction_ = direction;
  }
  std::array<char, 4> form{};
  const std::size_t n = FormatLogByte(byte, form);
  Append(std::string_view(form.data(), n));
  ++entry_bytes_;
  last_byte_ns_ = at.mono_ns;
  if (byte == '\r' || entry_bytes_ >= kLogEntryBytes) EndEntry();
}

void LineLog::Note(std::string_view text, const LogTime& at) {
  if (stopped_) return;
  if (in_entry_) EndEntry();
  Begin('#', at);
  if (stopped_) return;
  // Device names and other programs' words: the log is read on a terminal.
  Append(TerminalSafe(text, kNoteChars));
  EndEntry();
}

void LineLog::Idle(std::int64_t mono_ns) {
  if (in_entry_ && mono_ns - last_byte_ns_ >= kLogQuietNs) EndEntry();
}

std::optional<std::int64_t> LineLog::QuietDeadline() const {
  if (!in_entry_) return std::nullopt;
  return last_byte_ns_ + kLogQuietNs;
}

void LineLog::Finish() {
  if (in_entry_) {
    EndEntry();
  } else {
    Flush();
  }
}

void LineLog::EndEntry() {
  Append("\n");
  in_entry_ = false;
  Flush();
}

void LineLog::Flush() {
  // Only whole entries go out, so a reader of the file never sees half a line.
  if (in_entry_) return;
  std::size_t done = 0;
  while (!stopped_ && done < used_) {
    const long n = sink_.Write(std::span<const char>(out_.data() + done, used_ - done));
    if (n < 0) {
      Stop(sink_.error());
      return;
    }
    if (n == 0) break;  // full for now: what is left waits for the next entry
    done += std::min(static_cast<std::size_t>(n), used_ - done);
  }
  if (done > 0) {
    std::memmove(out_.data(), out_.data() + done, used_ - done);
    used_ -= done;
  }
}

void LineLog::Stop(const char* why) {
  stopped_ = true;
  in_entry_ = false;
  used_ = 0;
  CopyBounded(problem_, why);
}

std::unique_ptr<LogFile> LogFile::Open(const std::string& path, std::string* error) {
  // Non-blocking, so a log on a pipe or a stalled device cannot hold the line up.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<LogFile>(new LogFile(fd));
}

LogFile::~LogFile() {
  if (fd_ >= 0) close(fd_);
}

long LogFile::Write(std::span<const char> text) {
  for (;;) {
    const ssize_t n = write(fd_, text.data(), text.size());
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error_ = std::strerror(errno);
    return -1;
  }
}

void LoggingSerialPort::PortInit(int port, LineSettings settings) {
  line_.PortInit(port, settings);
  std::array<char, 48> note{};
  std::snprintf(note.data(), note.size(), "COM%d %d bps", port + 1, BitRateOf(settings));
  log_.Note(note.data(), clock_());
}

void LoggingSerialPort::Wrote(int /*port*/, std::uint8_t byte) {
  log_.Byte(LineDirection::kToDrive, byte, clock_());
}

void LoggingSerialPort::Changed(int port, DeviceState state, const char* text) {
  if (port < 0 || port >= static_cast<int>(kLoggedPorts) || text == nullptr) return;
  Noted& noted = noted_[static_cast<std::size_t>(port)];
  const char* what = "lost";
  if (state == DeviceState::kOpen) {
    // Only a return is news: the first opening is what the session header announced.
    if (!noted.problem) return;
    what = "back";
  } else if (state == DeviceState::kCannotOpen) {
    // Retries of a missing device repeat the same reason.
    if (noted.problem && std::strcmp(noted.text.data(), text) == 0) return;
    what = "cannot be opened";
  }
  noted.problem = state != DeviceState::kOpen;
  CopyBounded(noted.text, text);
  std::array<char, kLogProblemBytes + 32> note{};
  std::snprintf(note.data(), note.size(), "COM%d %s: %s", port + 1, what, text);
  log_.Note(note.data(), clock_());
}

std::uint16_t LoggingSerialPort::PortReceive(int port) {
  const std::uint16_t received = line_.PortReceive(port);
  log_.Byte(LineDirection::kFromDrive, static_cast<std::uint8_t>(received & 0xFF), clock_());
  return received;
}

std::uint16_t LoggingSerialPort::PortStatus(int port) {
  const std::uint16_t status = line_.PortStatus(port);
  // The program polls the status in every wait, so a quiet entry is ended here.
  if (log_.QuietDeadline()) log_.Idle(clock_().mono_ns);
  return status;
}

}  // namespace korax
