// The fifteen status registers of the drive: their labels and queries in the order they are
// asked, the form of a bit register's answer, and the fifteen asked as one whole read.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "link/drive_line.hpp"

namespace korax {

// One status register: its label on the page and the query that asks for it.
struct StatusItem {
  std::string_view label;  // "#INST(bit): "
  std::string_view query;  // prefix and four letters ("!inst"); CR is added when sent
};
inline constexpr std::size_t kStatusItemCount = 15;
// The fifteen items in the order they are asked and shown.
const std::array<StatusItem, kStatusItemCount>& StatusItems();

// A bit item's answer as the drive writes its register: sixteen characters of 0 and 1, bit 0
// the last.
inline constexpr std::size_t kStatusBits = 16;
bool IsBitRegister(std::string_view answer);
// Whether a command is the query of one of the nine bit registers ("!stat", in any case): its
// answer is a string of bits, never a number.
bool IsBitQuery(std::string_view command);

// One status query: CommandBuffer bytes 0 to `length` sent, its answer awaited without limit
// into AnswerBuffer; returns the number of characters before the answer's CR.
int QueryStatusItem(DriveLine& line, int length);

// The fifteen items asked in table order as one whole read (the line brought to rest first,
// each answer awaited without limit and in its turn), each query from CommandBuffer. `asking`
// is told each item's index before its query goes out, `answered` the index and the length of
// its answer, which is in AnswerBuffer, before the next item is asked.
void AskStatusItems(DriveLine& line, const std::function<void(std::size_t item)>& asking,
                    const std::function<void(std::size_t item, int length)>& answered);

}  // namespace korax
