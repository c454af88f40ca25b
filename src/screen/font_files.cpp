// Font file lookup and whole-file reading, gzipped or plain, through zlib.
#include "screen/font_files.hpp"

#include <zlib.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace korax {

namespace {

std::vector<std::string> DefaultStrokePath() { return {".", "/usr/share/hershey-fonts"}; }

std::vector<std::string> DefaultBitmapFiles() {
  // The copy installed with korax first, so an installed korax needs no console font package;
  // then the system's PC-shaped 8 x 14 faces with a Unicode table, so code page 437 maps
  // exactly; a font in the PC's own order last.
  const std::array<const char*, 3> dirs = {
      "/usr/share/consolefonts/", "/usr/share/kbd/consolefonts/", "/lib/kbd/consolefonts/"};
  const std::array<const char*, 5> names = {"Uni2-VGA14.psf.gz", "Uni1-VGA14.psf.gz",
                                            "Lat15-VGA14.psf.gz", "default8x14.psf.gz",
                                            "cp850-8x14.psf.gz"};
  std::vector<std::string> files;
#ifdef KORAX_BITMAP_FONT
  files.push_back(KORAX_BITMAP_FONT);
#endif
  for (const char* name : names) {
    for (const char* dir : dirs) files.push_back(std::string(dir) + name);
  }
  return files;
}

std::vector<std::string>& StrokePath() {
  static std::vector<std::string> path = DefaultStrokePath();
  return path;
}

std::vector<std::string>& BitmapFiles() {
  static std::vector<std::string> files = DefaultBitmapFiles();
  return files;
}

// A gzFile closed on every way out; Close() reports what only the close can tell (a member
// cut short reads as a short file until then).
class GzFile {
 public:
  explicit GzFile(const std::string& path) : file_(gzopen(path.c_str(), "rbe")) {}
  ~GzFile() {
    if (file_ != nullptr) gzclose(file_);
  }
  GzFile(const GzFile&) = delete;
  GzFile& operator=(const GzFile&) = delete;
  gzFile get() const { return file_; }
  bool Close() {
    const int result = gzclose(file_);
    file_ = nullptr;
    return result == Z_OK;
  }

 private:
  gzFile file_;
};

}  // namespace

void SetStrokeFontPath(std::vector<std::string> directories) {
  StrokePath() = directories.empty() ? DefaultStrokePath() : std::move(directories);
}
std::span<const std::string> StrokeFontPath() { return StrokePath(); }

void SetBitmapFontFiles(std::vector<std::string> files) {
  BitmapFiles() = files.empty() ? DefaultBitmapFiles() : std::move(files);
}
std::span<const std::string> BitmapFontFiles() { return BitmapFiles(); }

std::optional<std::string> FindFontFile(std::span<const std::string> directories,
                                        std::string_view name) {
  for (const std::string& dir : directories) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
  }
  return std::nullopt;
}

bool ReadFontFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  // zlib reads a file that is not gzip data as it stands, so both kinds take one path.
  GzFile file(path);
  if (file.get() == nullptr) return false;
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    const int got = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got == 0) break;
    if (got < 0 || out.size() + static_cast<std::size_t>(got) > limit) {
      out.clear();
      return false;
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  if (!file.Close()) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace korax
