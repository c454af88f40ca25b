// The program's state for one run: every fixed buffer and table, the text and graphics screens,
// and the platform services they are shown and sent through.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/graphics_screen.hpp"
#include "console/idle_watch.hpp"
#include "console/place.hpp"
#include "console/text_screen.hpp"
#include "platform/display.hpp"
#include "platform/file_system.hpp"
#include "platform/keyboard.hpp"
#include "platform/printer.hpp"
#include "platform/serial_port.hpp"
#include "platform/tick_clock.hpp"
#include "platform/waiter.hpp"

namespace korax {

inline constexpr std::size_t kLineBytes = 40;  // CommandBuffer, AnswerBuffer, history slots
inline constexpr std::size_t kValueSlotBytes = 12;
inline constexpr std::size_t kParameterCount = 64;
inline constexpr std::size_t kDataTableEntries = 48;
inline constexpr std::size_t kHistorySlots = 5;
inline constexpr std::size_t kAxisPrefixBytes = 41;
inline constexpr std::size_t kWorkingDirectoryBytes = 50;
inline constexpr std::size_t kHeaderBufferBytes = 20;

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
  // Slots whose answer was longer than a slot holds and was cut on reading: F2 leaves them out,
  // so the drive keeps its own value, until the user types the value anew. The undo copy keeps
  // the marks of the values it holds.
  std::array<bool, kParameterCount> parameter_cut{};
  std::array<bool, kParameterCount> undo_cut{};
  std::array<bool, kDataTableEntries> data_cut{};

  // Record files.
  std::array<char, kHeaderBufferBytes> HeaderBuffer{};

  // Whether the program is busy or waiting when it polls the keyboard, and the time limit a
  // sleeping wait must wake up for.
  IdleWatch idle;
  std::uint32_t bells_rung = 0;
  // Installed by start-up; called when Ctrl-Break is noticed. Does not return.
  void (*break_handler)(Korax&) = nullptr;
  // The standard input stream's line, as DOS keeps it between reads.
  std::array<char, 128> stdin_line{};
  int stdin_length = 0;
  int stdin_pos = 0;

  // DOS drive letters A: to Z: as directories; an empty entry is the current directory.
  std::array<std::string, 26> drive_directories{};
  // A send to the drive that went over a lost line, for row 6 once the terminal screen is back
  // (the line watch shows it in place of its own notice of the loss).
  const char* line_loss_report = nullptr;
  // What main prints on the real standard output after the terminal is restored (fatal
  // start-up errors, the break message), so it is not lost with the screen.
  std::array<char, 160> exit_message{};
};

}  // namespace korax
