// DOS text streams: CRs dropped and Ctrl-Z as the end on reading, LF as CR LF on writing.
#include "records/dos_text_file.hpp"

#include <filesystem>
#include <random>

#include "console/console.hpp"
#include "korax.hpp"

namespace korax {

namespace {

// A new, empty file in place of `path`. "x" creates it exclusively, which never follows a
// link; rename replaces the name itself, whatever it was. Null when the directory refuses.
std::FILE* ReplaceWithNewFile(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::array<char, 24> suffix{};
    std::snprintf(suffix.data(), suffix.size(), "%08x%08x", random(), random());
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".korax-" + suffix.data());
    std::FILE* file = std::fopen(temp.c_str(), "wbx");
    std::error_code error;
    if (file == nullptr) {
      if (fs::symlink_status(temp, error).type() != fs::file_type::not_found) continue;
      return nullptr;
    }
    fs::rename(temp, target, error);
    if (!error) return file;
    std::fclose(file);
    fs::remove(temp, error);
    return nullptr;
  }
  return nullptr;
}

}  // namespace

bool DosTextReader::Open(Korax& k, const std::string& path) {
  Close();
  const FileHandle file = k.os.files.OpenRegular(path, false);
  if (file == kNoFile) return false;
  Attach(k, file);
  owned_ = true;
  return true;
}

void DosTextReader::Attach(Korax& k, FileHandle file) {
  Close();
  k_ = &k;
  file_ = file;
  at_end_ = file == kNoFile;
}

void DosTextReader::Close() {
  if (owned_ && file_ != kNoFile) k_->os.files.Close(file_);
  file_ = kNoFile;
  owned_ = false;
  offset_ = pos_ = length_ = 0;
  at_end_ = true;
  at_ctrl_z_ = failed_ = false;
}

bool DosTextReader::Refill() {
  if (at_end_) return false;
  CheckBreak(*k_);
  const long n = k_->os.files.ReadAt(file_, offset_, buffer_);
  pos_ = 0;
  length_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  offset_ += length_;
  if (n <= 0) {
    at_end_ = true;
    failed_ = n < 0;
  }
  return n > 0;
}

int DosTextReader::Get() {
  if (at_ctrl_z_) return kEndOfFile;
  for (;;) {
    if (pos_ >= length_ && !Refill()) return kEndOfFile;
    const std::uint8_t c = buffer_[pos_++];
    if (c == kCr) continue;
    if (c == kCtrlZ) {
      at_ctrl_z_ = true;
      return kEndOfFile;
    }
    return c;
  }
}

int DosTextReader::GetRaw() {
  if (pos_ >= length_ && !Refill()) return kEndOfFile;
  return buffer_[pos_++];
}

bool DosTextWriter::OpenFile(const std::string& path, Mode mode) {
  Close();
  ok_ = true;
  written_ = 0;
  if (mode == Mode::kReplace) {
    file_ = ReplaceWithNewFile(path);
  } else {
    file_ = std::fopen(path.c_str(), mode == Mode::kCreateNew ? "wbx" : "wb");
  }
  if (file_ == nullptr) ok_ = false;
  return file_ != nullptr;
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
  if (length_ == 0) return;
  if (ok_) {
    if (file_ != nullptr) {
      ok_ = std::fwrite(buffer_.data(), 1, length_, file_) == length_;
    } else if (printer_ != nullptr) {
      ok_ = printer_->Write(std::span<const std::uint8_t>(buffer_.data(), length_));
    } else if (files_ != nullptr) {
      ok_ = files_->Write(handle_, std::span<const std::uint8_t>(buffer_.data(), length_));
    } else {
      ok_ = false;
    }
  }
  length_ = 0;
}

void DosTextWriter::PutRaw(std::uint8_t byte) {
  if (length_ >= buffer_.size()) Flush();
  buffer_[length_++] = byte;
  ++written_;
}

void DosTextWriter::Put(std::uint8_t byte) {
  if (byte == kLf) PutRaw(kCr);
  PutRaw(byte);
}

void DosTextWriter::Write(std::string_view text) {
  for (const char c : text) Put(static_cast<std::uint8_t>(c));
}

bool DosTextWriter::Push() {
  Flush();
  if (ok_ && file_ != nullptr && std::fflush(file_) != 0) ok_ = false;
  return ok_;
}

bool DosTextWriter::Close() {
  if (!IsOpen()) return ok_;
  Flush();
  if (file_ != nullptr) {
    if (std::fflush(file_) != 0) ok_ = false;
    if (std::fclose(file_) != 0) ok_ = false;
  }
  file_ = nullptr;
  printer_ = nullptr;
  files_ = nullptr;
  handle_ = kNoFile;
  return ok_;
}

bool CopyRaw(DosTextReader& in, DosTextWriter& out) {
  for (int c = in.GetRaw(); c != kEndOfFile; c = in.GetRaw())
    out.PutRaw(static_cast<std::uint8_t>(c));
  return !in.failed() && out.ok();
}

}  // namespace korax
