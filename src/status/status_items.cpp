// The status registers and their whole read.
#include "status/status_items.hpp"

#include <algorithm>
#include <cctype>

#include "link/drive_exchange.hpp"
#include "link/whole_read.hpp"

namespace korax {

namespace {

constexpr std::array<StatusItem, kStatusItemCount> kStatusItems{{
    {"#INST(bit): ", "!inst"},
    {"#OUST(bit): ", "!oust"},
    {"#STAT(bit): ", "!stat"},
    {"#ALST(bit): ", "!alst"},
    {"#ISMI(bit): ", "!ismi"},
    {"#ONMI(bit): ", "!onmi"},
    {"#OFMI(bit): ", "!ofmi"},
    {"#ONMO(bit): ", "!onmo"},
    {"#OFMO(bit): ", "!ofmo"},
    {"#KENC(dec): ", "#kenc"},
    {"#KREF(dec): ", "#kref"},
    {"#TPOS(dec): ", "#tpos"},
    {"#TVEL(dec): ", "#tvel"},
    {"#KACC(dec): ", "#kacc"},
    {"MODE      : ", "#mode"},
}};

constexpr int kQueryLength = 5;  // index of the CR: six bytes go out

// The item's query and its CR into CommandBuffer; the index of the CR.
int PutStatusQuery(DriveLine& line, const StatusItem& item) {
  static_assert(kQueryLength < static_cast<int>(kLineBytes));
  for (std::size_t i = 0; i < item.query.size(); ++i) {
    line.CommandBuffer[i] = static_cast<std::uint8_t>(item.query[i]);
  }
  line.CommandBuffer[kQueryLength] = kCr;
  return kQueryLength;
}

}  // namespace

bool IsBitRegister(std::string_view answer) {
  return answer.size() == kStatusBits &&
         std::all_of(answer.begin(), answer.end(), [](char c) { return c == '0' || c == '1'; });
}

bool IsBitQuery(std::string_view command) {
  return std::any_of(kStatusItems.begin(), kStatusItems.end(), [command](const StatusItem& item) {
    return item.label.find("(bit)") != std::string_view::npos &&
           item.query.size() == command.size() &&
           std::equal(command.begin(), command.end(), item.query.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  });
}

const std::array<StatusItem, kStatusItemCount>& StatusItems() { return kStatusItems; }

int QueryStatusItem(DriveLine& line, int length) {
  SendCommand(line, length);
  return ReceiveAnswerUntimed(line);
}

void AskStatusItems(DriveLine& line, const std::function<void(std::size_t item)>& asking,
                    const std::function<void(std::size_t item, int length)>& answered) {
  WholeRead read(line);
  int length = 0;
  for (std::size_t i = 0; i < kStatusItems.size(); ++i) {
    read.Asking(static_cast<int>(i));
    const int query = PutStatusQuery(line, kStatusItems[i]);
    asking(i);
    length = QueryStatusItem(line, query);
    answered(i, length);
  }
  read.Done(length);
}

}  // namespace korax
