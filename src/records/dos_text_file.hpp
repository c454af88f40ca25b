// DOS text streams over real files (and the printer): reading drops every CR and ends at a
// Ctrl-Z; writing turns each line feed into CR LF. Both go through small fixed buffers.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/printer.hpp"

namespace korax {

inline constexpr int kEndOfFile = -1;
inline constexpr std::uint8_t kCtrlZ = 26;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::size_t kStreamBufferBytes = 8192;

// Reads a file one character at a time, as a DOS program opened with "rt" sees it.
class DosTextReader {
 public:
  DosTextReader() = default;
  explicit DosTextReader(const std::string& path) { Open(path); }
  ~DosTextReader() { Close(); }
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  // False when the file cannot be opened (or is a directory).
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  void Close();
  // The next character with CRs dropped; kEndOfFile at the end of the file, at a Ctrl-Z and
  // after a read error, and for ever after.
  int Get();

 private:
  bool Refill();

  std::FILE* file_ = nullptr;
  std::array<std::uint8_t, kStreamBufferBytes> buffer_{};
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  bool ended_ = true;
};

// Writes a DOS text stream into a file or onto the printer. A failure is remembered: later
// writes are dropped and Close reports false.
class DosTextWriter {
 public:
  // kCreate: "wt". kCreateNew: "wt" only when no such file exists. kReplace: "wt" on a new
  // file put in place of the path at once: made exclusively under an unguessable name beside it
  // and renamed over it, so a link at the path is replaced, never followed, and another name
  // of the old file keeps its content.
  enum class Mode { kCreate, kCreateNew, kReplace };

  DosTextWriter() = default;
  ~DosTextWriter() { Close(); }
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  bool OpenFile(const std::string& path, Mode mode = Mode::kCreate);
  // Writes to a printer stream that the caller owns and closes.
  void OpenPrinter(PrinterStream& printer);
  bool IsOpen() const { return file_ != nullptr || printer_ != nullptr; }

  // A line feed goes out as CR LF; every other byte as it is.
  void Put(std::uint8_t byte);
  void Write(std::string_view text);
  // Bytes exactly as given, without the line-end rule (copying a file byte for byte).
  void PutRaw(std::uint8_t byte);
  // Flushes and closes; false when anything written was not taken.
  bool Close();
  // Hands what was written so far to the file at once (a log that must hold each entry as it
  // is made); false once anything was not taken.
  bool Push();
  bool ok() const { return ok_; }

 private:
  void Flush();

  std::FILE* file_ = nullptr;
  PrinterStream* printer_ = nullptr;
  std::array<std::uint8_t, kStreamBufferBytes> buffer_{};
  std::size_t length_ = 0;
  bool ok_ = true;
};

}  // namespace korax
