// One serial device through termios (a real port, a USB adapter or a pseudo-terminal): opened
// without blocking for exclusive use, raw 8N1 without flow control, low latency asked of its
// driver, its settings given back when it is closed; lost when it hangs up or fails, and
// opened again by its owner when it comes back.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/serial_watcher.hpp"
#include "platform/serial_port.hpp"

namespace korax {

class SerialDevice {
 public:
  static constexpr std::size_t kProblemTextBytes = 160;
  // A device that cannot be opened, or was lost, is tried again this often.
  static constexpr std::int64_t kReopenIntervalNs = 1'000'000'000;

  // `port` is the index the watcher is told; `path` the device, opened at Open.
  SerialDevice(int port, std::string path) : port_(port), path_(std::move(path)) {}
  ~SerialDevice() { Close(); }
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  const std::string& path() const { return path_; }
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Counts the openings, so a watcher tells a reopened device from the old one even when it
  // got the same descriptor number.
  std::uint32_t opening() const { return opening_; }
  std::uint32_t losses() const { return losses_; }
  // Why the device cannot be opened or was lost ("DEVICE: REASON"); null while it works.
  const char* problem() const { return problem_[0] != '\0' ? problem_.data() : nullptr; }
  // When a device that is not open is tried again.
  std::int64_t retry_ns() const { return retry_ns_; }
  // Told of every byte the device takes and every change of its state; null: nobody.
  void set_watcher(SerialWatcher* watcher) { watcher_ = watcher; }

  // Opens the device at `settings`, byte by byte; false, with the reason as the problem and a
  // retry due kReopenIntervalNs from now, when it cannot be opened.
  bool Open(LineSettings settings, std::int64_t now_ns);
  // Its settings and its driver's low latency flag as they were, then closed.
  void Close();
  // Gone (a hang-up, an I/O error): closed, with `reason` as the problem, retried later.
  void Lose(const char* reason, std::int64_t now_ns);

  // A new bit rate, byte by byte; false, and the device lost, when it cannot be set.
  bool Configure(LineSettings settings, std::int64_t now_ns);
  // Whole lines (the line discipline collecting lines that end in CR or LF) or byte by byte;
  // false, and the device lost, when it cannot be set.
  bool SetWholeLines(bool whole, std::int64_t now_ns);

  enum class Sent { kTaken, kFull, kLost };
  // One byte to the device: taken, or not now (its buffer is full), or the device was lost.
  Sent Write(std::uint8_t byte, std::int64_t now_ns);
  // Reads what the device has into `into`: the byte count, 0 when it has nothing, -1 when the
  // device was lost (a hang-up reads as 0 bytes on a blocking read; VMIN 1 tells them apart).
  long Read(std::span<std::uint8_t> into, std::int64_t now_ns);
  // The bytes in the device's own output queue (TIOCOUTQ); 0 when it cannot say.
  int OutputQueue() const;

 private:
  void Fail(int error, DeviceState state);
  void Tell(DeviceState state) const;

  int port_;
  std::string path_;
  int fd_ = -1;
  bool saved_valid_ = false;
  termios saved_{};                // the settings before we took it, put back on close
  termios raw_{};                  // our byte-by-byte settings, the base of the whole-line ones
  bool low_latency_ours_ = false;  // we asked the driver for low latency: undone on close
  std::array<char, kProblemTextBytes> problem_{};  // empty while the device works
  std::int64_t retry_ns_ = 0;
  std::uint32_t opening_ = 0;
  std::uint32_t losses_ = 0;  // times an open device was lost
  // False once TIOCOUTQ said empty and nothing was written since: only our writes fill it.
  mutable bool queue_may_hold_ = true;
  SerialWatcher* watcher_ = nullptr;
};

// The reason text for an errno from opening or using a serial device.
const char* SerialErrorText(int error);

}  // namespace korax
