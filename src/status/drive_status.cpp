// The drive status page: the fifteen status registers asked one after the other and shown
// beside their labels in a cyan panel on the right of the screen.
#include "status/drive_status.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/console.hpp"
#include "console/screen_loan.hpp"
#include "link/drive_exchange.hpp"
#include "link/whole_read.hpp"

namespace korax {

namespace {

// The panel: screen columns 50-80 of the whole height; places below are window places.
constexpr int kPanelLeft = 50;
constexpr int kPanelRight = 80;
constexpr std::uint8_t kPanelAttribute = 0x30;
constexpr int kFirstItemRow = 3;
constexpr int kLabelColumn = 2;
constexpr int kAnswerColumn = 14;
// Where the panel says that its answers were out of step with their queries.
constexpr int kStepNoteRow = 22;
constexpr std::string_view kStepNote = "Out of step with the drive!";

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

void DrawPanel(Korax& k) {
  TextScreen& s = k.screen;
  s.SetWindow(kPanelLeft, 1, kPanelRight, kScreenRows);
  s.SetAttribute(kPanelAttribute);
  s.ClearWindow();
  s.MoveCursor(1, 2);
  s.WriteText("***** TELK Driver Status *****");
  int row = kFirstItemRow;
  for (const StatusItem& item : kStatusItems) {
    s.MoveCursor(kLabelColumn, row++);
    s.WriteText(item.label);
  }
  s.MoveCursor(kLabelColumn, 24);
  s.WriteText("** press Enter key to exit **");
}

// The item's query and its CR into CommandBuffer; the index of the CR.
int PutStatusQuery(Korax& k, const StatusItem& item) {
  static_assert(kQueryLength < static_cast<int>(kLineBytes));
  for (std::size_t i = 0; i < item.query.size(); ++i) {
    k.line.CommandBuffer[i] = static_cast<std::uint8_t>(item.query[i]);
  }
  k.line.CommandBuffer[kQueryLength] = kCr;
  return kQueryLength;
}

}  // namespace

bool IsBitRegister(std::string_view answer) {
  return answer.size() == kStatusBits &&
         std::all_of(answer.begin(), answer.end(), [](char c) { return c == '0' || c == '1'; });
}

const std::array<StatusItem, kStatusItemCount>& StatusItems() { return kStatusItems; }

void AskStatusItems(Korax& k, const std::function<void(std::size_t item)>& asking,
                    const std::function<void(std::size_t item, int length)>& answered) {
  WholeRead read(k.line);
  int length = 0;
  for (std::size_t i = 0; i < kStatusItems.size(); ++i) {
    read.Asking(static_cast<int>(i));
    const int query = PutStatusQuery(k, kStatusItems[i]);
    asking(i);
    SendCommand(k.line, query);
    length = ReceiveAnswerUntimed(k.line);
    answered(i, length);
  }
  read.Done(length);
}

void ShowDriveStatus(Korax& k) {
  const ScreenLoan loan(k, CursorBack::kToCommandLine);
  DrawPanel(k);

  // Each answer is written beside its label, where the cursor waits for it.
  AskStatusItems(
      k,
      [&k](std::size_t item) {
        k.screen.MoveCursor(kAnswerColumn, kFirstItemRow + static_cast<int>(item));
      },
      [&k](std::size_t, int length) {
        for (int i = 0; i < length && i < static_cast<int>(kLineBytes); ++i) {
          k.screen.WriteChar(k.line.AnswerBuffer[static_cast<std::size_t>(i)]);
        }
      });
  if (k.line.step.fault != StepFault::kNone) {
    // Row 24 of the panel holds its way out; the note goes on a free row above it.
    k.screen.MoveCursor(kLabelColumn, kStepNoteRow);
    k.screen.WriteText(kStepNote);
  }

  // Wait for a key and take one byte only: of an extended key the scan code stays queued for
  // the terminal loop. ReadKey polls KeyWaiting until a key is there and takes a key typed
  // during the queries at once (a second KeyWaiting on a queued key would wait for the line).
  ReadKey(k);
}

}  // namespace korax
