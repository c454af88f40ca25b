// DOS text streams over real files (and the printer): reading drops every CR and ends at a
// Ctrl-Z; writing turns each line feed into CR LF. Both go through fixed buffers, a character
// or a whole block at a time, so a copy or a search of a large file runs at the disk's speed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "disk/disk.hpp"
#include "platform/file_system.hpp"
#include "platform/printer.hpp"
#include "text/ascii.hpp"

namespace korax {

inline constexpr int kEndOfFile = -1;
inline constexpr std::uint8_t kCtrlZ = 26;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::size_t kStreamBufferBytes = 65536;

// Reads a file as a DOS program opened with "rt" sees it, one character or one block at a
// time. Only a regular file is read, and every refill of the buffer honours Ctrl-Break and the stop
// signals, so no file can hold the program.
class DosTextReader {
 public:
  DosTextReader() = default;
  DosTextReader(Disk& disk, const std::string& path) { Open(disk, path); }
  ~DosTextReader() { Close(); }
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  // False when the file cannot be opened or is not a regular file (a directory, a FIFO, a
  // device).
  bool Open(Disk& disk, const std::string& path);
  // Reads, from its start, a file that the caller holds open and closes.
  void Attach(Disk& disk, FileHandle file);
  bool IsOpen() const { return file_ != kNoFile; }
  void Close();
  // The next character with CRs dropped; kEndOfFile at the end of the file, at a Ctrl-Z and
  // after a read error, and for ever after.
  int Get() {
    for (;;) {
      if (pos_ < text_end_) {
        const std::uint8_t c = buffer_[pos_++];
        if (c != kCr) return c;
      } else if (!NextText()) {
        return kEndOfFile;
      }
    }
  }
  // The next byte as it is stored: CRs and Ctrl-Z included. Goes on behind the Ctrl-Z that
  // ended Get, so a copy can keep what a file holds behind its end mark.
  int GetRaw() {
    if (pos_ >= length_ && !Refill()) return kEndOfFile;
    return buffer_[pos_++];
  }

  // Blocks for copies and searches: each gives the bytes ahead as they are stored, as many as
  // the buffer holds, and moves behind them; empty at the end. A refill for them honours
  // Ctrl-Break as every refill does.
  //
  // The text that Get would read, with its CRs still in it: up to a Ctrl-Z, which ends it as it
  // ends Get.
  std::span<const std::uint8_t> GetStored();
  // The same, up to the next line that begins with `first` (which Get then reads) or as far as
  // the buffer holds. `at_line_start` tells whether the read position begins a line and is kept
  // up to date; `found` whether the block stopped at such a line (it is empty when the read
  // position is there already).
  std::span<const std::uint8_t> GetStoredToLine(std::uint8_t first, bool& at_line_start,
                                                bool& found);
  // Every byte, Ctrl-Z and all, as GetRaw reads them.
  std::span<const std::uint8_t> GetRawBlock();

  // Whether Get stopped at a Ctrl-Z (not at the end of the file).
  bool at_ctrl_z() const { return at_ctrl_z_; }
  // Whether a read failed: the end that was reported is not the file's end.
  bool failed() const { return failed_; }
  // Where the next byte stands in the file.
  std::uint64_t offset() const { return offset_ - (length_ - pos_); }

 private:
  bool Refill();
  // Makes the buffer hold text at the read position (up to its next Ctrl-Z, text_end_); false
  // at the end of the text.
  bool NextText();

  Disk* disk_ = nullptr;
  FileHandle file_ = kNoFile;
  bool owned_ = false;
  std::uint64_t offset_ = 0;  // in the file, of the byte behind the buffer
  std::array<std::uint8_t, kStreamBufferBytes> buffer_{};
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  std::size_t text_end_ = 0;  // no Ctrl-Z stands between pos_ and here
  bool at_end_ = true;        // no more bytes to read
  bool at_ctrl_z_ = false;
  bool failed_ = false;
};

// Writes a DOS text stream into a file or onto the printer. A failure is remembered: later
// writes are dropped and Close reports false.
class DosTextWriter {
 public:
  DosTextWriter() = default;
  ~DosTextWriter() { Close(); }
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  // Writes into a file that the caller holds open and closes.
  void OpenHandle(FileSystem& files, FileHandle file);
  // Writes to a printer stream that the caller owns and closes.
  void OpenPrinter(PrinterStream& printer);
  bool IsOpen() const { return printer_ != nullptr || files_ != nullptr; }

  // A line feed goes out as CR LF; every other byte as it is.
  void Put(std::uint8_t byte) {
    if (byte == kLf) PutRaw(kCr);
    PutRaw(byte);
  }
  void Write(std::string_view text);
  // Bytes exactly as given, without the line-end rule (copying a file byte for byte).
  void PutRaw(std::uint8_t byte) {
    if (length_ >= buffer_.size()) Flush();
    buffer_[length_++] = byte;
    ++written_;
  }
  void PutRaw(std::span<const std::uint8_t> bytes);
  // Text as a reader's blocks hold it (GetStored), written as Put would write what Get reads of
  // it: the CRs that reading drops are dropped, and each line feed goes out as CR LF.
  void PutStored(std::span<const std::uint8_t> stored);
  // Flushes and closes; false when anything written was not taken.
  bool Close();
  // Hands what was written so far to the file at once (a log that must hold each entry as it
  // is made); false once anything was not taken.
  bool Push();
  bool ok() const { return ok_; }
  // Bytes written so far, line ends as stored: where the next byte lands in a file.
  std::uint64_t written() const { return written_; }

 private:
  void Flush();
  // Hands bytes to the file or the printer, unless a write failed before.
  void Send(std::span<const std::uint8_t> bytes);

  PrinterStream* printer_ = nullptr;
  FileSystem* files_ = nullptr;
  FileHandle handle_ = kNoFile;
  std::uint64_t written_ = 0;
  std::array<std::uint8_t, kStreamBufferBytes> buffer_{};
  std::size_t length_ = 0;
  bool ok_ = true;
};

// Copies the reader's remaining bytes as they are stored (GetRaw) into the writer, unchanged;
// false when reading or writing failed.
bool CopyRaw(DosTextReader& in, DosTextWriter& out);

}  // namespace korax
