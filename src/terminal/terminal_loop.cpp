// The terminal loop's passes and its key table.
#include "terminal/terminal_loop.hpp"

#include <array>
#include <exception>
#include <new>
#include <string>

#include "console/console.hpp"
#include "console/graphics.hpp"
#include "console/keys.hpp"
#include "console/screen_loan.hpp"
#include "datatable/data_table_editor.hpp"
#include "link/drive_exchange.hpp"
#include "link/port.hpp"
#include "params/parameter_tool.hpp"
#include "status/drive_status.hpp"
#include "terminal/clear_screen.hpp"
#include "terminal/exit_program.hpp"
#include "terminal/graph_mode.hpp"
#include "terminal/help_box.hpp"
#include "terminal/history_recall.hpp"
#include "terminal/line_watch.hpp"
#include "terminal/sent_line.hpp"
#include "terminal/terminal_screen.hpp"
#include "text/cp437.hpp"
#include "text/outside_text.hpp"
#include "transfer/file_transfer.hpp"

namespace korax {

namespace {

// The row an error that ended a key's work is said on, as the tools say theirs.
constexpr int kErrorRow = 24;

// A key's action returns the index of the last byte of the line it leaves in CommandBuffer.
using KeyAction = int (*)(Korax&);

// After a tool the pass goes on as for a typed lone CR.
int LoneCr(Korax& k) {
  k.line.CommandBuffer[0] = kCr;
  return 0;
}

template <void (*Tool)(Korax&)>
int RunTool(Korax& k) {
  Tool(k);
  return LoneCr(k);
}

int Exit(Korax& k) { ExitProgram(k); }

int GraphSwitch(Korax& k) {
  ToggleGraphMode(k);
  k.PlotX = -1;
  return LoneCr(k);
}

template <std::uint8_t Byte>
int CursorByte(Korax& k) {
  k.line.CommandBuffer[0] = Byte;
  return 0;
}

struct KeyBinding {
  std::uint8_t scan;
  KeyAction action;
  // Keys that work on the text screen do nothing while graph mode is on: the graph holds the
  // terminal screen in ScreenSave, which they would overwrite, and their screens are hidden.
  bool needs_text_screen;
};

constexpr std::array<KeyBinding, 13> kKeyTable{{
    {keys::kF1, Exit, false},
    {keys::kF2, RunTool<ClearScreen>, true},
    {keys::kF3, GraphSwitch, false},
    {keys::kF4, RunTool<ShowHelp>, true},
    {keys::kF5, HistoryRecall, true},
    {keys::kF6, RunTool<CopyFileToDrive>, true},
    {keys::kF7, RunTool<RunParameterTool>, true},
    {keys::kF8, RunTool<ShowDriveStatus>, true},
    {keys::kF9, RunTool<RunDataTableEditor>, true},
    {keys::kUp, CursorByte<30>, false},
    {keys::kLeft, CursorByte<29>, false},
    {keys::kRight, CursorByte<28>, false},
    {keys::kDown, CursorByte<31>, false},
}};

// Any other scan code stays in CommandBuffer[0] as the line's first byte.
int Dispatch(Korax& k, std::uint8_t scan) {
  k.line.CommandBuffer[0] = scan;
  for (const KeyBinding& binding : kKeyTable) {
    if (binding.scan != scan) continue;
    if (binding.needs_text_screen && k.GraphMode) return 0;
    return binding.action(k);
  }
  return 0;
}

void Store(Korax& k, int index, std::uint8_t byte) {
  if (index >= 0 && index < static_cast<int>(kLineBytes)) {
    k.line.CommandBuffer[static_cast<std::size_t>(index)] = byte;
  }
}

// Typing after the first character; returns the index of the CR that ends the line. A
// character that would not leave room for the CR is refused with the bell, and an extended
// key's two bytes go in together or not at all.
int TypeLine(Korax& k, int n) {
  for (;;) {
    const std::uint8_t key = ReadKey(k);
    if (key == kCr) {
      Store(k, ++n, key);
      return n;
    }
    const int needed = key == kBackspace ? 0 : (key == 0 ? 2 : 1);
    if (n + needed >= kMaxLineCharacters) {
      if (key == 0 && KeyWaiting(k)) ReadKey(k);
      k.screen.WriteChar(7);
      continue;
    }
    Store(k, ++n, key);
    k.screen.WriteChar(key);
    if (key != kBackspace) continue;
    if (k.screen.CursorColumn() > kCommandLine.column - 1) {
      k.screen.ClearToEol();
      n -= 2;
    } else {
      // The line was empty already and the cursor stepped onto the label's last column.
      k.screen.MoveCursor(kCommandLine);
      n -= 1;
    }
  }
}

void TakeAnswer(Korax& k) {
  const TimedAnswer answer = ReceiveAnswerTimed(k.line);
  if (answer.timed_out) {
    k.screen.MoveCursor(kCommandLine);
    k.screen.SetAttribute(kTerminalAttribute);
    k.screen.WriteText("Time out!");
    k.screen.SetForeground(kBlue);
  }
  if (k.GraphMode) {
    // A timed-out answer is plotted from the bytes that did come.
    const int count = answer.timed_out ? answer.received : answer.length;
    PlotAnswer(
        k,
        std::span<const std::uint8_t>(k.line.AnswerBuffer).first(static_cast<std::size_t>(count)));
    return;
  }
  ShowAnswer(k, std::span<const std::uint8_t>(k.line.AnswerBuffer)
                    .first(static_cast<std::size_t>(answer.length)));
  k.screen.MoveCursor(kCommandLine);
}

void Pass(Korax& k, LineWatch& watch) {
  if (PortStatus(k.line) & kDataReady) TakeAnswer(k);
  // After the answer, so an answer that woke the loop is not kept waiting by the look.
  if (!k.GraphMode) watch.Check(k);
  if (!KeyWaiting(k)) return;
  std::uint8_t first = ReadKey(k);
  while (first == kCr) first = ReadKey(k);
  k.line.CommandBuffer[0] = first;
  k.screen.MoveCursor(kCommandLine);
  k.screen.ClearToEol();
  int n = 0;
  if (first == 0) n = Dispatch(k, ReadKey(k));
  if (k.GraphMode) return;
  const std::uint8_t byte = k.line.CommandBuffer[static_cast<std::size_t>(n)];
  k.screen.WriteChar(byte);
  if (!IsControlByte(byte)) n = TypeLine(k, n);
  SendLine(k, n);
}

// The terminal screen given back as a tool gives it back (graph mode left), and the error said
// on row 24 in the message colour, in PC characters, cut to the row; the cursor at the start of
// the command line.
void BackToTerminalAfter(Korax& k, std::string_view what) {
  if (k.GraphMode) {
    if (k.graphics.active()) RestoreCrtMode(k);
    k.GraphMode = false;
  }
  if (k.screen_lent) {
    GiveBackTerminalScreen(k, CursorBack::kToCommandLine);
  } else {
    k.screen.SetWindow(1, 1, kScreenColumns, kScreenRows);
    k.screen.SetAttribute(kTerminalAttribute);
  }
  const std::string text = Cp437FromLinux("Internal error: " + TerminalSafe(what));
  k.screen.MoveCursor(1, kErrorRow);
  k.screen.ClearToEol();
  k.screen.SetForeground(kRed);
  WriteToRowEnd(k, text.c_str(), kScreenColumns - 1);
  k.screen.SetForeground(kBlue);
  k.screen.MoveCursor(kCommandLine);
}

}  // namespace

void ShowAnswer(Korax& k, std::span<const std::uint8_t> answer) {
  k.screen.MoveCursor(kAnswerLine);
  for (const std::uint8_t byte : answer) {
    if (byte == kLf) continue;
    if (byte == kBackspace && k.screen.CursorColumn() <= kAnswerLine.column) continue;
    k.screen.WriteChar(byte);
  }
  k.screen.ClearToEol();
}

void TerminalLoop(Korax& k) {
  LineWatch watch(k);
  for (;;) {
    try {
      Pass(k, watch);
    } catch (const std::bad_alloc&) {
      throw;  // memory that runs out ends the program, with its one line
    } catch (const std::exception& error) {
      // One key's work failed where nothing should: the terminal goes on, the line as it is.
      BackToTerminalAfter(k, error.what());
    }
  }
}

}  // namespace korax
