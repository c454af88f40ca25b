// The program's state for one run, for the terminal loop and the tests: its parts, each owning
// its data (the line, the disk, the text and graphics screens, the value tables), composed with
// the keyboard, display and printer, and what the terminal loop keeps of its own. A function
// takes the parts it uses; the tools and the console take the whole.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "disk/disk.hpp"
#include "link/drive_line.hpp"
#include "platform/display.hpp"
#include "platform/file_system.hpp"
#include "platform/keyboard.hpp"
#include "platform/printer.hpp"
#include "platform/program_exit.hpp"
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
inline constexpr std::size_t kStdinLineBytes = 128;
inline constexpr std::size_t kExitMessageBytes = 160;
static_assert(kAxisNameBytes == kValueSlotBytes - 1, "an axis name is a parameter's value");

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
        line(platform.port, platform.clock, platform.waiter, platform.display),
        disk(platform.files, platform.clock, platform.waiter) {}
  Korax(const Korax&) = delete;
  Korax& operator=(const Korax&) = delete;

  Keyboard& keyboard;
  Display& display;
  Printer& printer;

  // The drive link and the disk of the record files.
  DriveLine line;
  Disk disk;

  TextScreen screen;
  GraphicsScreen graphics;

  // The terminal.
  std::array<LineBuffer, kHistorySlots> HistoryRing{};
  int HistoryIndex = -1;
  std::array<char, kAxisPrefixBytes> AxisPrefix{};
  std::array<char, kWorkingDirectoryBytes> WorkingDirectory{};
  ScreenSaveBuffer ScreenSave{};
  bool screen_lent = false;  // ScreenSave holds the terminal screen a tool or graph mode took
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

  // The console: the bells already sounded, the Ctrl-Break handler (installed by start-up; does
  // not return) and the standard input stream's line.
  std::uint32_t bells_rung = 0;
  void (*break_handler)(Korax&) = nullptr;
  StdinLine stdin_line;

  HeldMessages messages;
};

}  // namespace korax
