// Runs a program in a pseudo-terminal read by libvterm, so a test can type keys and look at the
// screen as the user would see it: text, colours, cursor, and whether the program gave the
// terminal back. The reader alone serves the front end's tests too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace korax::e2e {

using namespace std::chrono_literals;

// Where the build put `korax` and `telk-sim`.
std::string BinaryPath(std::string_view name);

struct Launch {
  std::vector<std::string> args;                         // after the program name
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing) ours
  std::string cwd;                                       // empty: ours
  int columns = 80;
  int rows = 25;
};

// A cell's colour: the palette index the program chose (-1 for the terminal's default or a
// direct colour) and the RGB it shows as.
struct CellColour {
  int index = -1;
  std::uint8_t r = 0, g = 0, b = 0;
};

// A libvterm terminal fed with what a program wrote: the screen as the user would see it,
// cell by cell. Screen places are 1-based (column, row).
class VtermReader {
 public:
  // The terminal's answers to queries (device attributes and the like) are written to
  // `reply_fd`; -1: they are dropped.
  VtermReader(int columns, int rows, int reply_fd = -1);
  ~VtermReader();
  VtermReader(const VtermReader&) = delete;
  VtermReader& operator=(const VtermReader&) = delete;

  // Bytes the program wrote to the terminal.
  void Feed(std::string_view bytes);
  void Resize(int columns, int rows);

  // Text comes as UTF-8; empty cells are spaces.
  std::string Text(int column, int row, int count) const;
  std::string Row(int row) const { return Text(1, row, columns_); }
  char32_t Glyph(int column, int row) const;
  CellColour Foreground(int column, int row) const;
  CellColour Background(int column, int row) const;
  bool Bold(int column, int row) const;
  bool Blink(int column, int row) const;
  bool Underline(int column, int row) const;
  bool Reverse(int column, int row) const;
  std::pair<int, int> Cursor() const;  // (column, row)
  bool AnyText() const;                // something other than blanks is shown
  bool AltScreen() const { return alt_screen_; }
  // The window title (OSC 0 and 2), with xterm's title stack (CSI 22;0t keeps it, CSI 23;0t
  // gives it back), which libvterm leaves to its user; and every title it was given, in order.
  const std::string& Title() const { return title_; }
  const std::vector<std::string>& Titles() const { return titles_; }
  // The whole screen as text, for failure messages.
  std::string Dump() const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  static int OnTermProp(int prop, void* value, void* user);
  static int OnUnknownCsi(const char* leader, const long args[], int argcount, const char* intermed,
                          char command, void* user);

  int columns_;
  int rows_;
  int reply_fd_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool alt_screen_ = false;
  std::string title_;
  std::vector<std::string> titles_;
  std::vector<std::string> title_stack_;
};

// A program in a pseudo-terminal whose other side is a VtermReader.
class TerminalSession : public VtermReader {
 public:
  // Starts `program` with TERM=xterm-256color and a UTF-8 locale; nullptr when it cannot start.
  static std::unique_ptr<TerminalSession> Start(const std::string& program, const Launch& launch);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Types bytes as the terminal would send them ("\r", "\033OP" for F1, "\x03" for Ctrl-C).
  void Send(std::string_view bytes);
  // Changes the terminal's size, as dragging the window would (the program gets SIGWINCH).
  void Resize(int columns, int rows);
  // Reads whatever the program wrote, waiting up to `wait` for the first byte.
  void Pump(std::chrono::milliseconds wait = 0ms);
  // Polls the program until `condition` holds; false after `timeout`.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 10s);
  // Reads until the program has written nothing for `quiet`, so a check that follows sees the
  // whole frame and not only the rows that came first; false when output never paused.
  bool WaitForQuiet(std::chrono::milliseconds quiet = 150ms,
                    std::chrono::milliseconds timeout = 10s);
  // The exit status (128 + signal for a signal), once the program has ended within `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 10s);

 private:
  TerminalSession(pid_t pid, int master, const Launch& launch);

  pid_t pid_;
  int master_;
  std::optional<int> exit_status_;
};

// A `telk-sim` drive on a pseudo-terminal of its own, for tests that want to watch the line.
class SimulatedDriveProcess {
 public:
  static std::unique_ptr<SimulatedDriveProcess> Start(const std::vector<std::string>& args = {});
  ~SimulatedDriveProcess();
  // The pseudo-terminal to open as the serial port (the first line telk-sim prints).
  const std::string& device() const { return device_; }

 private:
  SimulatedDriveProcess() = default;
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::string device_;
};

}  // namespace korax::e2e
