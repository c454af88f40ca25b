// The drive status page (F8): fifteen status registers in a cyan panel.
#pragma once

#include <array>
#include <string_view>

#include "korax.hpp"

namespace korax {

// One status register: its label on the page and the query that asks for it.
struct StatusItem {
  std::string_view label;  // "#INST(bit): "
  std::string_view query;  // prefix and four letters ("!inst"); CR is added when sent
};
inline constexpr std::size_t kStatusItemCount = 15;
// The fifteen items in the order they are asked and shown.
const std::array<StatusItem, kStatusItemCount>& StatusItems();

// F8: returns with the terminal screen given back (a ScreenLoan); the last query stays in
// CommandBuffer.
void ShowDriveStatus(Korax& k);

// Sends CommandBuffer bytes 0 to length, waits without limit for one answer and writes its
// characters at the cursor; returns their number.
int QueryStatusItem(Korax& k, int length);

// The query of an item, CR included, in CommandBuffer; returns the index of the CR.
int PutStatusQuery(Korax& k, const StatusItem& item);
// QueryStatusItem without the screen: the answer stays in AnswerBuffer.
int AskStatusItem(Korax& k, int length);

}  // namespace korax
