// The line log: every byte to and from the drive, timestamped, as readable text lines, and the
// serial port decorator that feeds it without ever holding the line up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/serial_watcher.hpp"
#include "platform/serial_port.hpp"

namespace korax {

// An entry ends after this many bytes even without a CR, so a line of the log stays readable.
inline constexpr std::size_t kLogEntryBytes = 64;
// An entry also ends when its direction has been quiet this long (a cursor byte, an answer
// without its CR).
inline constexpr std::int64_t kLogQuietNs = 100'000'000;
// Text waiting for the file. A file that takes nothing for this long stops the log.
inline constexpr std::size_t kLogBufferBytes = 64 * 1024;
inline constexpr std::size_t kLogStampChars = 26;  // "2026-12-20 01:23:45.123456"
inline constexpr std::size_t kLogProblemBytes = 200;
inline constexpr std::size_t kLoggedPorts = 2;  // COM1, COM2

enum class LineDirection { kToDrive, kFromDrive };

// Both clocks at one moment: the wall clock for the stamp, the monotonic one for quiet spells.
struct LogTime {
  std::int64_t wall_ns = 0;
  std::int64_t mono_ns = 0;
};
LogTime LogTimeNow();

// Where finished entries go. Write returns how many bytes it took (0 when it cannot take any
// right now), or -1 when it never will; then `error` says why.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual long Write(std::span<const char> text) = 0;
  virtual const char* error() const { return "write error"; }
};

// Writes `wall_ns` as local time with microseconds into `out` (kLogStampChars characters).
void FormatLogStamp(std::int64_t wall_ns, std::span<char, kLogStampChars> out);
// The log form of one byte: printable ASCII as itself, anything else (and '<') as <HH>, with
// <CR> and <LF> by name. Returns the characters written (1 to 4).
std::size_t FormatLogByte(std::uint8_t byte, std::span<char, 4> out);

// Builds entries in a fixed buffer and hands each whole entry to the sink as it ends. When the
// sink fails or stays full, logging stops; the line itself is never affected.
class LineLog {
 public:
  explicit LineLog(LogSink& sink) : sink_(sink) {}
  ~LineLog() { Finish(); }
  LineLog(const LineLog&) = delete;
  LineLog& operator=(const LineLog&) = delete;

  void Byte(LineDirection direction, std::uint8_t byte, const LogTime& at);
  // A line of its own, marked '#': the session header, a bit-rate change.
  void Note(std::string_view text, const LogTime& at);
  // Ends the entry under way if its direction has been quiet long enough.
  void Idle(std::int64_t mono_ns);
  // When Idle should next be called, while an entry is under way.
  std::optional<std::int64_t> QuietDeadline() const;
  // Ends the entry under way and hands everything to the sink.
  void Finish();

  bool stopped() const { return stopped_; }
  // Why logging stopped, or null while it runs.
  const char* problem() const { return stopped_ ? problem_.data() : nullptr; }

 private:
  void Begin(char mark, const LogTime& at);
  void EndEntry();
  void Flush();
  void Stop(const char* why);
  void Append(std::string_view text);

  LogSink& sink_;
  std::array<char, kLogBufferBytes> out_{};
  std::size_t used_ = 0;  // bytes in out_, whole entries first, then the entry under way
  bool in_entry_ = false;
  LineDirection direction_ = LineDirection::kToDrive;
  std::size_t entry_bytes_ = 0;
  std::int64_t last_byte_ns_ = 0;
  bool stopped_ = false;
  std::array<char, kLogProblemBytes> problem_{};
};

// A log file opened for appending, written without blocking.
class LogFile : public LogSink {
 public:
  // Null, with `error` set, when the file cannot be opened.
  static std::unique_ptr<LogFile> Open(const std::string& path, std::string* error);
  ~LogFile() override;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  long Write(std::span<const char> text) override;
  const char* error() const override { return error_; }

 private:
  explicit LogFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  const char* error_ = "write error";
};

// The port the program talks through: passes every call to the real port unchanged. What
// the program takes from the drive is logged as it takes it; what goes to the drive is logged
// as the device takes it, with the device's state changes (it could not be opened and why, it
// was lost, it is back) as notes, so a send to a missing or lost device is never claimed. The
// device is told to report to it (TermiosSerialPort::set_watcher).
class LoggingSerialPort : public SerialPort, public SerialWatcher {
 public:
  using Clock = std::function<LogTime()>;
  LoggingSerialPort(SerialPort& line, LineLog& log, Clock clock = LogTimeNow)
      : line_(line), log_(log), clock_(std::move(clock)) {}

  void PortInit(int port, LineSettings settings) override;
  void PortSend(int port, std::uint8_t byte) override { line_.PortSend(port, byte); }
  std::uint16_t PortReceive(int port) override;
  std::uint16_t PortStatus(int port) override;
  const char* Problem(int port) override { return line_.Problem(port); }
  std::uint32_t Losses(int port) override { return line_.Losses(port); }
  void CollectingAnswer(int port, bool collecting) override {
    line_.CollectingAnswer(port, collecting);
  }
  void SendingLine(int port, std::size_t bytes) override { line_.SendingLine(port, bytes); }
  void Resting(int port, bool resting) override { line_.Resting(port, resting); }

  void Wrote(int port, std::uint8_t byte) override;
  void Changed(int port, DeviceState state, const char* text) override;

 private:
  // The last state noted for a port, so a device that stays missing is noted once.
  struct Noted {
    bool problem = false;
    std::array<char, kLogProblemBytes> text{};
  };

  SerialPort& line_;
  LineLog& log_;
  Clock clock_;
  std::array<Noted, kLoggedPorts> noted_{};
};

}  // namespace korax
