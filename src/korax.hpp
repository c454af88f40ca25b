// The program's state for one run: every fixed buffer and table, the text and graphics screens,
// and the platform services they are shown and sent through.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/display.hpp"
#include "platform/file_system.hpp"
#include "platform/keyboard.hpp"
#include "platform/printer.hpp"
#include "platform/serial_port.hpp"
#include "platform/tick_clock.hpp"
#include "platform/waiter.hpp"
#include "screen/graphics_screen.hpp"
#include "screen/place.hpp"
#include "screen/text_screen.hpp"
#include "wait/idle_watch.hpp"

namespace korax {

inline constexpr std::size_t kLineBytes = 40;  // CommandBuffer, AnswerBuffer, history slots
inline constexpr std::size_t kValueSlotBytes = 12;
inline constexpr std::size_t kParameterCount = 64;
inline constexpr std::size_t kDataTableEntries = 48;
inline constexpr std::size_t kHistorySlots = 5;
inline constexpr std::size_t kAxisPrefixBytes = 41;
inline constexpr std::size_t kWorkingDirectoryBytes = 50;
inline constexpr std::size_t kHeaderBufferBytes = 20;
inline constexpr std::size_t kStdinLineBytes = 128;
inline constexpr std::size_t kExitMessageBytes = 160;
// An axis name is a parameter's value (the drive keeps its own in #33).
inline constexpr std::size_t kAxisNameBytes = kValueSlotBytes - 1;

inline constexpr std::uint8_t kCr = 13;
inline constexpr std::uint8_t kLf = 10;
inline constexpr std::uint8_t kBackspace = 8;

// A value as its characters followed by CR; a CR first is the empty value.
using ValueText = std::array<std::uint8_t, kValueSlotBytes>;
using ParameterTableType = std::array<ValueText, kParameterCount>;
using DataTableType = std::array<ValueText, kDataTableEntries>;
using LineBuffer = std::array<std::uint8_t, kLineBytes>;

// Leaving the program: thrown by ExitProgram and the break handler, caught by main.
struct ProgramExit {
  int status;
};

// Slots whose answer was longer than a slot holds and was cut on reading: F2 leaves them out, so
// the drive keeps its own value, until the user types the value anew. The undo copy keeps the
// marks of the values it holds.
struct CutMarks {
  std::array<bool, kParameterCount> parameters{};
  std::array<bool, kParameterCount> undo{};
  std::array<bool, kDataTableEntries> data{};
};

// The standard input stream's line, as DOS keeps it between reads: the typed characters with
// their LF and a zero byte, and how far the reads have taken them.
struct StdinLine {
  std::array<char, kStdinLineBytes> text{};
  int length = 0;
  int pos = 0;
};

// Messages held until there is a place to show them.
struct HeldMessages {
  // A send to the drive that went over a lost line, for row 6 once the terminal screen is back
  // (the line watch shows it in place of its own notice of the loss).
  const char* line_loss = nullptr;
  // What main prints on the real standard output after the terminal is restored (fatal
  // start-up errors, the break message), so it is not lost with the screen.
  std::array<char, kExitMessageBytes> at_exit{};
  // A save that was made although its directory could not be synced: for the standard error at
  // the end, since row 24 tells that the file was saved (it was).
  std::string save_warning;
};

// What became of a save besides its yes or no, for those who tell more than "Cannot write the
// file!": why it did not happen, or what a save that happened could not do.
enum class SaveProblem : std::uint8_t {
  kNone,
  kLocked,        // another program held the file's lock for longer than the save may wait
  kFailedCall,    // a call on the file system failed; `error` says why
  kNotRegular,    // the file (or its backup) is a directory, a FIFO or a device
  kNotReadBack,   // the new file would not give the record back to the next lookup
  kBackupIsFile,  // the backup's name leads to the file itself
};
struct SaveReport {
  SaveProblem problem = SaveProblem::kNone;
  int error = 0;     // the errno of the failed call; 0 when it failed by a rule of ours
  std::string path;  // what the failed step was about
  // The save was made, but its directory could not be synced: a crash may still undo the
  // rename. The errno of the sync, and the directory.
  bool unsynced = false;
  int unsynced_error = 0;
  std::string unsynced_directory;
};

// How the fleet commands speak on the line beyond the tools' own bytes. The interactive program
// leaves it as it is: its tools send exactly their bytes and go on whatever the line does.
struct LineManner {
  // An axis name and its colon ("2:"), put ahead of every line (--axis) as a user types it at
  // the terminal, so only that drive of a line of several takes it; none when empty.
  std::array<std::uint8_t, kAxisNameBytes + 1> address{};
  std::size_t address_length = 0;
  // Bringing the line to rest begins with a lone CR, which ends a half line that another
  // program left in the drive (its answer is dropped with the rest).
  bool end_half_line = false;
  // A whole read that is out of step ends at once (LineOutOfStep) instead of going on.
  bool stop_out_of_step = false;
};

// Whether the last whole read of the drive kept in step with its questions, and where it was
// noticed that it did not.
enum class StepFault : std::uint8_t {
  kNone,
  kStillSending,  // the line never came to rest before the first question
  kWaiting,       // bytes were already waiting when a question was due
  kAfterLast,     // a line came after the last answer
};
struct LineStep {
  StepFault fault = StepFault::kNone;
  int question = 0;  // the question it was noticed at (the last one for kAfterLast)
};

struct Platform {
  SerialPort& port;
  TickClock& clock;
  Keyboard& keyboard;
  Display& display;
  Printer& printer;
  Waiter& waiter;
  FileSystem& files;
};

struct Korax {
  explicit Korax(Platform platform) : os(platform) {}
  Korax(const Korax&) = delete;
  Korax& operator=(const Korax&) = delete;

  Platform os;
  TextScreen screen;
  GraphicsScreen graphics;

  // The drive link.
  int port_index = 0;  // 0 = COM1, 1 = COM2, fixed at start-up
  LineSettings line_settings = k1200Bps;
  LineBuffer CommandBuffer{};
  LineBuffer AnswerBuffer{};
  LineManner manner;
  LineStep step;  // what the last whole read found

  // The terminal.
  std::array<LineBuffer, kHistorySlots> HistoryRing{};
  int HistoryIndex = -1;
  std::array<char, kAxisPrefixBytes> AxisPrefix{};
  std::array<char, kWorkingDirectoryBytes> WorkingDirectory{};
  ScreenSaveBuffer ScreenSave{};
  WindowPlace SavedCursor{};

  // Graph mode.
  bool GraphMode = false;
  std::int32_t GraphCentre = 0;
  float GraphScale = 0.0F;
  std::int16_t GraphStep = 0;
  std::int16_t PlotX = -1;

  // The parameter set and the data table.
  ParameterTableType ParameterTable{};
  ParameterTableType UndoTable{};
  int parameter_page = 1;
  DataTableType DataTable{};
  int data_page = 1;
  CutMarks cut;

  // Record files.
  std::array<char, kHeaderBufferBytes> HeaderBuffer{};
  // DOS drive letters A: to Z: as directories; an empty entry is the current directory.
  std::array<std::string, 26> drive_directories{};
  // How long a save waits for a record file that another program holds locked, in ticks; none:
  // until Ctrl-Break, as the dialogs wait (the commands' --lock-wait sets a limit).
  std::optional<std::uint32_t> lock_wait_ticks;
  // What became of the last save besides its yes or no.
  SaveReport save_report;

  // The console: whether the program is busy or waiting when it polls the keyboard and the
  // time limit a sleeping wait must wake up for, the bells already sounded, the Ctrl-Break
  // handler (installed by start-up; does not return) and the standard input stream's line.
  IdleWatch idle;
  std::uint32_t bells_rung = 0;
  void (*break_handler)(Korax&) = nullptr;
  StdinLine stdin_line;

  HeldMessages messages;
};

}  // namespace korax
