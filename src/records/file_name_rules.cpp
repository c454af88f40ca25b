// The extension rule, the added extension and the backup name.
#include "records/file_name_rules.hpp"

#include <algorithm>

#include "records/dos_name.hpp"

namespace korax {

namespace {

// Folds only a to z; every other byte, PC characters above 127 included, must match exactly.
char FoldAz(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::size_t NameLength(std::span<const char> name) {
  std::size_t n = 0;
  while (n < name.size() && name[n] != '\0') ++n;
  return n;
}

}  // namespace

std::string_view NameView(const FileName& name) { return {name.data(), NameLength(name)}; }

bool HasExtension(std::span<const char> name, int count, std::string_view letters) {
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge limit.
  const std::size_t limit = std::min(name.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = NamePartStart({name.data(), limit}); i < limit; ++i) {
    if (name[i] != '.') continue;
    for (std::size_t j = 0; j < letters.size(); ++j) {
      const std::size_t at = i + 1 + j;
      // The first dot decides: for PRM, "X.B.PRM" fails at the B. Letters may lie past `limit`,
      // but never past the buffer.
      if (at >= name.size() || FoldAz(name[at]) != FoldAz(letters[j])) return false;
    }
    return true;
  }
  return false;
}

bool AddExtension(std::span<char> name, std::string_view letters) {
  const std::size_t length = NameLength(name);
  // The two ones are the dot and the zero byte: with 20 bytes and three letters, a name of 15
  // characters just fits.
  if (length + 1 + letters.size() + 1 > name.size()) return false;
  std::size_t at = length;
  name[at++] = '.';
  for (const char c : letters) {
    name[at++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  name[at] = '\0';
  return true;
}

bool BackupName(std::string_view name, std::span<char> backup) {
  const std::size_t zero = name.find('\0');
  if (zero != std::string_view::npos) name = name.substr(0, zero);
  // Without a dot, find gives npos and min turns it into the whole length, so "VELDAR" becomes
  // "VELDAR.bak".
  const std::size_t dot = std::min(name.find('.', NamePartStart(name)), name.size());
  constexpr std::string_view kBak = ".bak";
  if (dot + kBak.size() + 1 > backup.size()) return false;
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot), backup.begin());
  std::copy(kBak.begin(), kBak.end(), backup.begin() + static_cast<std::ptrdiff_t>(dot));
  backup[dot + kBak.size()] = '\0';
  return true;
}

}  // namespace korax
