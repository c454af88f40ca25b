// DOS text streams: CRs dropped and Ctrl-Z as the end on reading, LF as CR LF on writing.
#include "records/dos_text_file.hpp"

#include <algorithm>
#include <cstring>

namespace korax {

bool DosTextReader::Open(Disk& disk, const std::string& path) {
  Close();
  const FileHandle file = disk.files.OpenRegular(path, false);
  if (file == kNoFile) return false;
  Attach(disk, file);
  owned_ = true;
  return true;
}

void DosTextReader::Attach(Disk& disk, FileHandle file) {
  Close();
  disk_ = &disk;
  file_ = file;
  at_end_ = file == kNoFile;
}

void DosTextReader::Close() {
  if (owned_ && file_ != kNoFile) disk_->files.Close(file_);
  file_ = kNoFile;
  owned_ = false;
  offset_ = pos_ = length_ = text_end_ = 0;
  at_end_ = true;
  at_ctrl_z_ = failed_ = false;
}

bool DosTextReader::Refill() {
  if (at_end_) return false;
  CheckFileBreak(*disk_);
  const long n = disk_->files.ReadAt(file_, offset_, buffer_);
  pos_ = text_end_ = 0;
  length_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  offset_ += length_;
  if (n <= 0) {
    at_end_ = true;
    failed_ = n < 0;
  }
  return n > 0;
}

bool DosTextReader::NextText() {
  if (at_ctrl_z_) return false;
  if (pos_ >= length_ && !Refill()) return false;
  if (buffer_[pos_] == kCtrlZ) {
    ++pos_;  // taken, so that a raw copy goes on behind it
    at_ctrl_z_ = true;
    return false;
  }
  const void* z = std::memchr(buffer_.data() + pos_, kCtrlZ, length_ - pos_);
  text_end_ = z == nullptr
                  ? length_
                  : static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buffer_.data());
  return true;
}

std::span<const std::uint8_t> DosTextReader::GetStored() {
  if (pos_ >= text_end_ && !NextText()) return {};
  const std::span<const std::uint8_t> block(buffer_.data() + pos_, text_end_ - pos_);
  pos_ = text_end_;
  return block;
}

// Looks for `first` with memchr and, at each one found, back over CRs for the line feed in
// front of it; behind a `first` inside a line it goes on at the next line feed. Lines without
// `first` cost nothing but the search.
std::span<const std::uint8_t> DosTextReader::GetStoredToLine(std::uint8_t first,
                                                             bool& at_line_start, bool& found) {
  found = false;
  if (pos_ >= text_end_ && !NextText()) return {};
  const std::uint8_t* const base = buffer_.data();
  const std::size_t from = pos_;
  // Whether position p begins a line: the last byte in front of it that is not a CR, within
  // this block, is a line feed; with none, as at the block's start.
  const auto line_start_at = [&](std::size_t p, bool at_from) {
    while (p > from && base[p - 1] == kCr) --p;
    return p > from ? base[p - 1] == kLf : at_from;
  };
  std::size_t p = from;
  while (p < text_end_) {
    const void* hit = std::memchr(base + p, first, text_end_ - p);
    if (hit == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base);
    if (line_start_at(at, at_line_start)) {
      pos_ = at;
      at_line_start = found = true;
      return std::span<const std::uint8_t>(base + from, at - from);
    }
    const void* lf = std::memchr(base + at, kLf, text_end_ - at);
    if (lf == nullptr) break;  // the block ends inside this line
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - base) + 1;
  }
  at_line_start = line_start_at(text_end_, at_line_start);
  pos_ = text_end_;
  return std::span<const std::uint8_t>(base + from, text_end_ - from);
}

std::span<const std::uint8_t> DosTextReader::GetRawBlock() {
  if (pos_ >= length_ && !Refill()) return {};
  const std::span<const std::uint8_t> block(buffer_.data() + pos_, length_ - pos_);
  pos_ = length_;
  return block;
}

void DosTextWriter::OpenHandle(FileSystem& files, FileHandle file) {
  Close();
  ok_ = true;
  written_ = 0;
  files_ = &files;
  handle_ = file;
}

void DosTextWriter::OpenPrinter(PrinterStream& printer) {
  Close();
  ok_ = true;
  written_ = 0;
  printer_ = &printer;
}

void DosTextWriter::Flush() {
  Send(std::span<const std::uint8_t>(buffer_.data(), length_));
  length_ = 0;
}

void DosTextWriter::Send(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || !ok_) return;
  if (printer_ != nullptr) {
    ok_ = printer_->Write(bytes);
  } else if (files_ != nullptr) {
    ok_ = files_->Write(handle_, bytes);
  } else {
    ok_ = false;
  }
}

void DosTextWriter::PutRaw(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;  // an empty span may have no data to copy from
  if (bytes.size() > buffer_.size() - length_) {
    Flush();
    if (bytes.size() >= buffer_.size()) {  // a whole block goes out as it is, without a copy
      Send(bytes);
      written_ += bytes.size();
      return;
    }
  }
  std::memcpy(buffer_.data() + length_, bytes.data(), bytes.size());
  length_ += bytes.size();
  written_ += bytes.size();
}

namespace {

// Whether the stored text is what the writer makes of it as read: every CR stands in front of
// a line feed and every line feed behind a CR, except that the text may start with the line
// feed of a CR that came before it, and end with the CR of a line feed that comes after it.
// Checked 32 bytes at a time, a loop the compiler turns into vector compares.
bool CrLfOnly(std::span<const std::uint8_t> s) {
  constexpr std::size_t kChunk = 32;
  std::size_t i = 0;
  for (; i + kChunk < s.size(); i += kChunk) {
    std::uint8_t odd = 0;
    for (std::size_t j = 0; j < kChunk; ++j) {
      odd |= static_cast<std::uint8_t>((s[i + j] == kCr) ^ (s[i + j + 1] == kLf));
    }
    if (odd != 0) return false;
  }
  for (; i + 1 < s.size(); ++i) {
    if ((s[i] == kCr) != (s[i + 1] == kLf)) return false;
  }
  return true;
}

}  // namespace

// A file written with CR LF line ends and read back is the common case: there every CR is the
// one in front of a line feed, and the bytes go out as they are, a block at a time. Anything
// else (lone line feeds, stray CRs) goes byte by byte.
void DosTextWriter::PutStored(std::span<const std::uint8_t> stored) {
  // A line feed first and a CR last are decided by the bytes around the block: written alone.
  while (!stored.empty() && stored.front() == kLf) {
    Put(kLf);
    stored = stored.subspan(1);
  }
  while (!stored.empty() && stored.back() == kCr) stored = stored.first(stored.size() - 1);
  if (CrLfOnly(stored)) {
    PutRaw(stored);
    return;
  }
  for (const std::uint8_t c : stored) {
    if (c != kCr) Put(c);
  }
}

void DosTextWriter::Write(std::string_view text) {
  for (const char c : text) Put(static_cast<std::uint8_t>(c));
}

bool DosTextWriter::Push() {
  Flush();
  return ok_;
}

bool DosTextWriter::Close() {
  if (!IsOpen()) return ok_;
  Flush();
  printer_ = nullptr;
  files_ = nullptr;
  handle_ = kNoFile;
  return ok_;
}

bool CopyRaw(DosTextReader& in, DosTextWriter& out) {
  for (auto block = in.GetRawBlock(); !block.empty(); block = in.GetRawBlock()) out.PutRaw(block);
  return !in.failed() && out.ok();
}

}  // namespace korax
