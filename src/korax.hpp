// The program's state for one run: every fixed buffer and table, the text and graphics screens,
// and the platform services they are shown and sent through.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/drive_line.hpp"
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
#include "values/value_table.hpp"

namespace korax {

inline constexpr std::size_t kHistorySlots = 5;
inline constexpr std::size_t kAxisPrefixBytes = 41;
inline constexpr std::size_t kWorkingDirectoryBytes = 50;
inline constexpr std::size_t kHeaderBufferBytes = 20;
inline constexpr std::size_t kStdinLineBytes = 128;
inline constexpr std::size_t kExitMessageBytes = 160;
static_assert(kAxisNameBytes == kValueSlotBytes - 1, "an axis name is a parameter's value");

// Leaving the program: thrown by ExitProgram and the break handler, caught by main.
struct ProgramExit {
  int status;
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
  explicit Korax(Platform platform)
      : keyboard(platform.keyboard),
        display(platform.display),
        printer(platform.printer),
        files(platform.files),
        line(platform.port, platform.clock, platform.waiter, platform.display) {}
  Korax(const Korax&) = delete;
  Korax& operator=(const Korax&) = delete;

  Keyboard& keyboard;
  Display& display;
  Printer& printer;
  FileSystem& files;

  // The drive link.
  DriveLine line;

  TextScreen screen;
  GraphicsScreen graphics;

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

  // The parameter set, its undo copy and the data table.
  ValueTable ParameterTable{ParameterValues()};
  ValueTable UndoTable{ParameterValues()};
  int parameter_page = 1;
  ValueTable DataTable{TableValues()};
  int data_page = 1;

  // Record files.
  std::array<char, kHeaderBufferBytes> HeaderBuffer{};
  // DOS drive letters A: to Z: as directories; an empty entry is the current directory.
  std::array<std::string, 26> drive_directories{};
  // How long a save waits for a record file that another program holds locked, in ticks; none:
  // until Ctrl-Break, as the dialogs wait (the commands' --lock-wait sets a limit).
  std::optional<std::uint32_t> lock_wait_ticks;
  // What became of the last save besides its yes or no.
  SaveReport save_report;

  // The console: the bells already sounded, the Ctrl-Break handler (installed by start-up; does
  // not return) and the standard input stream's line.
  std::uint32_t bells_rung = 0;
  void (*break_handler)(Korax&) = nullptr;
  StdinLine stdin_line;

  HeldMessages messages;
};

}  // namespace korax
