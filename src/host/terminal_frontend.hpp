// The terminal front end: shows the text screen (or the graphics screen) on the user's
// terminal and reads its keys, and gives the terminal back as it was on every way out.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/monotonic_clock.hpp"
#include "host/stop_continue.hpp"
#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "term/cell_painter.hpp"
#include "term/key_decoder.hpp"

namespace korax {

struct FrontendOptions {
  std::string graphics;  // KORAX_GRAPHICS: "sixel", "kitty", "symbols" or "" (ask the terminal)
  int input_fd = 0;      // the terminal's two sides; a test gives a pseudo-terminal
  int output_fd = 1;
  std::string term;                              // empty: $TERM
  std::int64_t (*clock_ns)() = &MonotonicNowNs;  // a test gives a clock of its own
};

class PixelEncoder;

class TerminalFrontend : public Display, public Keyboard, public TerminalHandover {
 public:
  // Frames while output keeps coming, and pixel frames always, at most this often.
  static constexpr std::int64_t kFrameIntervalNs = 50'000'000;
  // Once a waiter reports its polls of input_fd(), the terminal is read when a poll found it
  // readable, and otherwise at most this often: a loop busy without sleeping still notices
  // Ctrl-C within this time, and a poll of the keys costs no system call in between.
  static constexpr std::int64_t kInputLookIntervalNs = 2'000'000;

  // The waiter's poll of input_fd() found `revents` (0: nothing to read).
  void NoteInputPolled(short revents);

  // Raw mode and the alternate screen when input and output are a terminal with a usable TERM;
  // otherwise nothing is shown and keys are read from the input's bytes, if any.
  explicit TerminalFrontend(const FrontendOptions& options);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Gives the terminal back: normal screen, modes, colours, cursor. Idempotent.
  void Restore();
  // The same from a crash handler: only writes and tcsetattr, no allocation or locks.
  static void CrashRestore();
  // Around a stop: the terminal given back for a while, then taken again and drawn whole.
  void HandBack() override;
  void TakeBack() override;

  // For poll(): readable when a key arrives; -1 once the input has ended. (A window change
  // wakes the waiter through the signals' descriptor.)
  int input_fd() const;
  // CLOCK_MONOTONIC time at which the program must look again: a lone ESC to settle, a held-back
  // frame to show.
  std::optional<std::int64_t> next_deadline_ns() const;
  bool is_terminal() const { return terminal_; }

  void Present(const TextScreen& text, const GraphicsScreen& graphics,
               PresentReason reason) override;
  bool HasGraphics() override { return terminal_; }
  void Bell() override;

  bool KeyWaiting() override;
  std::uint8_t TakeKey() override;
  bool TakeBreak() override;

 private:
  enum class Pictures { kSymbols, kSixel, kKitty };

  std::int64_t Now() const;
  void ReadInput();
  bool InputDue();
  bool StartTerminal(const std::string& term);
  void ChooseGraphics(const std::string& choice);
  // Reads the window size when a resize signal came (or always, when `always`).
  void CheckSize(bool always = false);
  void Draw(const TextScreen& text, const GraphicsScreen& graphics);
  void DrawTooSmall();
  void DrawPixels(const GraphicsScreen& graphics);
  void Flush();

  FrontendOptions options_;
  bool terminal_ = false;
  bool active_ = false;       // the terminal is in our modes and needs restoring
  bool handed_back_ = false;  // for a stop: in the shell's modes until TakeBack
  bool input_open_ = true;
  bool waiter_notes_ = false;         // a waiter has reported a poll of our input
  bool note_pending_ = false;         // a report not taken in yet
  bool note_readable_ = false;        // what that report said
  std::int64_t input_looked_ns_ = 0;  // when the input was last read or seen empty
  bool looked_for_break_ = false;     // TakeBreak just looked; its KeyWaiting need not
  termios saved_termios_{};
  bool have_saved_termios_ = false;
  struct Curses;
  std::unique_ptr<Curses> curses_;

  KeyDecoder decoder_;
  CellPainter painter_;
  TermFrame frame_{};
  TextFrameCache text_cache_;
  std::unique_ptr<PixelEncoder> pixels_;
  Pictures pictures_ = Pictures::kSymbols;
  std::string out_;

  int rows_ = 0;
  int columns_ = 0;
  bool too_small_ = false;
  bool too_small_shown_ = false;
  bool drawn_once_ = false;
  bool showing_graphics_ = false;
  bool cursor_hidden_ = false;
  std::uint64_t shown_text_version_ = 0;
  std::uint64_t shown_graphics_version_ = 0;
  std::int64_t last_frame_ns_ = 0;
  bool frame_held_ = false;
};

}  // namespace korax
