// Text between the commands and the user: bytes from the drive and from record files shown as
// the screen shows them, arguments taken as the keyboard would have typed them, and tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korax {

// Printable ASCII as it is, every other byte as its code page 437 glyph in UTF-8: what the
// tools' screens show, and no byte from outside can act on the user's terminal.
std::string ShownText(std::string_view bytes);
// The PC's characters for an argument in UTF-8, as the keyboard would have typed them: nothing
// when it is no UTF-8, or holds a character the PC lacks or a control character.
std::optional<std::string> PcText(std::string_view utf8);
// How many characters a UTF-8 text holds.
std::size_t CharacterCount(std::string_view utf8);
// Rows of cells in columns as wide as their widest cell (in characters), two spaces apart; the
// last column is not padded. Each row ends with a line feed.
std::string TextTable(const std::vector<std::vector<std::string>>& rows);

}  // namespace korax
