// Finding and reading the graphics layer's font files: the stroked font in the current
// directory or the system's font directory, and a gzipped 8 x 14 console font.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korax {

inline constexpr std::string_view kStrokeFontName = "rowmant.jhf";

// Directories searched, in order, for the stroked font; "." is the current directory. Tests
// replace the list; an empty list restores the default.
void SetStrokeFontPath(std::vector<std::string> directories);
std::span<const std::string> StrokeFontPath();

// Console font files tried, in order, for the bitmap font (full paths). Tests replace the list;
// an empty list restores the default.
void SetBitmapFontFiles(std::vector<std::string> files);
std::span<const std::string> BitmapFontFiles();

// The first directory in `directories` that holds a regular file `name`, joined with it.
std::optional<std::string> FindFontFile(std::span<const std::string> directories,
                                        std::string_view name);

// Reads a whole file, unpacking it when it is gzip data. False, with `out` empty, when the
// file cannot be read, its gzip data is damaged or cut short, or it holds more than `limit`
// bytes unpacked, so a damaged or hostile file cannot exhaust memory.
inline constexpr std::size_t kFontFileLimit = 1 << 20;
bool ReadFontFile(const std::string& path, std::vector<std::uint8_t>& out,
                  std::size_t limit = kFontFileLimit);

}  // namespace korax
