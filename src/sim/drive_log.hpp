// telk-sim's log: one line per event on the line, "<seconds> <mark> <text>", flushed at once so
// that a reader sees every line the drive has handled.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "sim/simulated_drive.hpp"

namespace korax::sim {

class DriveLog {
 public:
  DriveLog() = default;
  DriveLog(const DriveLog&) = delete;
  DriveLog& operator=(const DriveLog&) = delete;
  ~DriveLog();

  // Starts the file afresh; false with a message when it cannot be written.
  bool Open(const std::string& path, std::string* error);
  // One event at `ns` since the drive started: `<` a line received, `>` an answer sent, `~` a
  // noise burst, `=` a new bit rate. Bytes outside printable ASCII, and the backslash, are
  // written as \xNN. Nothing when no file is open.
  void Write(LineEvent event, std::string_view text, std::int64_t ns);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace korax::sim
