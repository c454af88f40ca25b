// telk-sim's log of the events on the line.
#include "sim/drive_log.hpp"

#include <cerrno>
#include <cstring>

namespace korax::sim {

namespace {

// Writes line events to a text file, one line each, with time, mark and escaped bytes. Open must
// succeed before Write has any effect, and the destructor closes the file.
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

char MarkOf(LineEvent event) {
  switch (event) {
    case LineEvent::kReceived:
      return '<';
    case LineEvent::kSent:
      return '>';
    case LineEvent::kNoise:
      return '~';
    case LineEvent::kBitRate:
      return '=';
  }
  return '?';
}

}  // namespace

DriveLog::~DriveLog() {
  if (file_ != nullptr) std::fclose(file_);
}

bool DriveLog::Open(const std::string& path, std::string* error) {
  file_ = std::fopen(path.c_str(), "we");
  if (file_ == nullptr) {
    *error = "cannot write the log " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void DriveLog::Write(LineEvent event, std::string_view text, std::int64_t ns) {
  if (file_ == nullptr) return;
  // Microseconds are cut, not rounded: 1234567890 ns gives 1.234567.
  std::fprintf(file_, "%lld.%06lld %c ", static_cast<long long>(ns / kNsPerSecond),
               static_cast<long long>(ns % kNsPerSecond / 1000), MarkOf(event));
  for (char c : text) {
    // Where char is signed, a byte such as 0xE9 would otherwise be negative and print as FFFFFFE9.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      std::fputc(b, file_);
    } else {
      std::fprintf(file_, "\\x%02X", b);
    }
  }
  // A line feed within the text was escaped above, so this one alone ends the entry.
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace korax::sim
