// DOS text streams: CRs dropped and Ctrl-Z as the end on reading, LF as CR LF on writing.
#include "records/dos_text_file.hpp"

#include <filesystem>
#include <random>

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

bool DosTextReader::Open(const std::string& path) {
  Close();
  std::error_code error;
  if (path.empty() || std::filesystem::is_directory(path, error)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  pos_ = length_ = 0;
  ended_ = file_ == nullptr;
  return file_ != nullptr;
}

void DosTextReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  pos_ = length_ = 0;
  ended_ = true;
}

bool DosTextReader::Refill() {
  if (ended_ || file_ == nullptr) return false;
  length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  if (length_ == 0) ended_ = true;
  return length_ > 0;
}

int DosTextReader::Get() {
  for (;;) {
    if (pos_ >= length_ && !Refill()) return kEndOfFile;
    const std::uint8_t c = buffer_[pos_++];
    if (c == kCr) continue;
    if (c == kCtrlZ) {
      ended_ = true;
      pos_ = length_ = 0;
      return kEndOfFile;
    }
    return c;
  }
}

bool DosTextWriter::OpenFile(const std::string& path, Mode mode) {
  Close();
  ok_ = true;
  if (mode == Mode::kReplace) {
    file_ = ReplaceWithNewFile(path);
  } else {
    file_ = std::fopen(path.c_str(), mode == Mode::kCreateNew ? "wbx" : "wb");
  }
  if (file_ == nullptr) ok_ = false;
  return file_ != nullptr;
}

void DosTextWriter::OpenPrinter(PrinterStream& printer) {
  Close();
  ok_ = true;
  printer_ = &printer;
}

void DosTextWriter::Flush() {
  if (length_ == 0) return;
  if (ok_) {
    if (file_ != nullptr) {
      ok_ = std::fwrite(buffer_.data(), 1, length_, file_) == length_;
    } else if (printer_ != nullptr) {
      ok_ = printer_->Write(std::span<const std::uint8_t>(buffer_.data(), length_));
    } else {
      ok_ = false;
    }
  }
  length_ = 0;
}

void DosTextWriter::PutRaw(std::uint8_t byte) {
  if (length_ >= buffer_.size()) Flush();
  buffer_[length_++] = byte;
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
  return ok_;
}

}  // namespace korax
