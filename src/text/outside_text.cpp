// Outside text shown with its control characters escaped.
#include "text/outside_text.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "text/utf8.hpp"

namespace korax {

namespace {

void AppendEscaped(std::string_view bytes, std::string& out) {
  constexpr std::string_view kHex = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const std::array<char, 4> escape{'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escape.data(), escape.size());
  }
}

bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

}  // namespace

std::string TerminalSafe(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit));
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> ch = DecodeUtf8(text, at);
    const std::string_view piece = text.substr(start, at - start);
    // A byte that starts no character is a control when it would be one as a character of its
    // own: 0x80-0x9F, the C1 range of the 8-bit terminals.
    const bool control = ch ? IsControl(*ch) : IsControl(static_cast<unsigned char>(piece[0]));
    const std::size_t size = control ? 4 * piece.size() : piece.size();
    if (out.size() + size > limit) break;
    if (control) {
      AppendEscaped(piece, out);
    } else {
      out.append(piece);
    }
  }
  return out;
}

}  // namespace korax
