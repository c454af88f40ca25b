// File-name rules of the file dialogs: the extension test, the added extension and the
// backup name.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace korax {

inline constexpr std::size_t kFileNameBytes = 20;  // 19 characters and a zero byte
using FileName = std::array<char, kFileNameBytes>;

// The name's characters up to its zero byte.
std::string_view NameView(const FileName& name);

// Whether the first '.' of the name part among the first `count` characters is followed by
// the three letters, each in either case. The letters are read from the buffer as they stand
// (past `count`).
bool HasExtension(std::span<const char> name, int count, std::string_view letters);
// Appends '.' and the letters in lower case behind the name; false (name unchanged) when the
// result would not fit the buffer with its zero byte.
bool AddExtension(std::span<char> name, std::string_view letters);
// The backup name: the name's characters before the first '.' of its name part, then ".bak".
bool BackupName(std::string_view name, std::span<char> backup);

}  // namespace korax
