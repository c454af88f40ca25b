// The drive status page: the fifteen status registers asked one after the other and shown
// beside their labels in a cyan panel on the right of the screen.
#include "status/drive_status.hpp"

#include <string_view>

#include "console/console.hpp"
#include "console/screen_loan.hpp"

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

void DrawPanel(Korax& k) {
  TextScreen& s = k.screen;
  s.SetWindow(kPanelLeft, 1, kPanelRight, kScreenRows);
  s.SetAttribute(kPanelAttribute);
  s.ClearWindow();
  s.MoveCursor(1, 2);
  s.WriteText("***** TELK Driver Status *****");
  int row = kFirstItemRow;
  for (const StatusItem& item : StatusItems()) {
    s.MoveCursor(kLabelColumn, row++);
    s.WriteText(item.label);
  }
  s.MoveCursor(kLabelColumn, 24);
  s.WriteText("** press Enter key to exit **");
}

}  // namespace

void ShowDriveStatus(Korax& k) {
  const ScreenLoan loan(k, CursorBack::kToCommandLine);
  DrawPanel(k);

  // Each answer is written beside its label, where the cursor waits for it.
  AskStatusItems(
      k.line,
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
