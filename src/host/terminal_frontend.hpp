// The terminal front end: the real Display and Keyboard, put together from the terminal's
// modes, its input, the frame presenter and the window title; what the waiter watches of it;
// and the terminal handed back around a stop and given back as it was on every way out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/frame_presenter.hpp"
#include "host/monotonic_clock.hpp"
#include "host/stop_continue.hpp"
#include "host/terminal_input.hpp"
#include "host/terminal_modes.hpp"
#include "host/terminal_wake.hpp"
#include "host/window_title.hpp"
#include "host/write_all.hpp"
#include "platform/display.hpp"
#include "platform/keyboard.hpp"

namespace korax {

struct FrontendOptions {
  std::string graphics;  // KORAX_GRAPHICS: "sixel", "kitty", "symbols" or "" (ask the terminal)
  int input_fd = 0;      // the terminal's two sides; a test gives a pseudo-terminal
  int output_fd = 1;
  std::string term;                              // empty: $TERM
  std::int64_t (*clock_ns)() = &MonotonicNowNs;  // a test gives a clock of its own
  std::array<std::string, 2> port_names;         // COM1's and COM2's devices, for the title
};

class TerminalFrontend : public Display,
                         public Keyboard,
                         public TerminalWake,
                         public TerminalHandover {
 public:
  // Raw mode and the alternate screen when input and output are a terminal with a usable TERM;
  // otherwise nothing is shown and keys are read from the input's bytes, if any.
  explicit TerminalFrontend(const FrontendOptions& options);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Gives the terminal back: normal screen, modes, colours, cursor. Idempotent.
  void Restore();
  // Around a stop: the terminal given back for a while, then taken again and drawn whole.
  void HandBack() override;
  void TakeBack() override;
  bool is_terminal() const { return terminal_; }
  // Why the terminal could not be taken, or which known description stood in for its missing
  // one: a line for standard error once the terminal is given back; empty when all is well.
  const std::string& note() const { return note_; }

  int input_fd() const override { return input_.input_fd(); }
  std::optional<std::int64_t> next_deadline_ns() const override;
  void NoteInputPolled(short revents) override { input_.NoteInputPolled(revents); }

  void Present(const TextScreen& text, const GraphicsScreen& graphics,
               PresentReason reason) override;
  bool HasGraphics() override { return terminal_; }
  void Bell() override;
  void ShowLine(int port, int bps) override;
  void ShowProgress(const Progress& progress) override;

  bool KeyWaiting() override {
    const bool key = input_.KeyWaiting();
    HangUpIfGone();
    return key;
  }
  std::uint8_t TakeKey() override { return input_.TakeKey(); }
  bool TakeBreak() override {
    const bool taken = input_.TakeBreak();
    HangUpIfGone();
    return taken;
  }

 private:
  // Reads the window size when a window change was signalled (or always, when `always`).
  void CheckSize(bool always = false);
  // The terminal's input ended without a SIGHUP (a window closed under a program that is not
  // its session's, as `su - user -c korax` runs): the program ends as on SIGHUP.
  void HangUpIfGone();

  FrontendOptions options_;
  TerminalModes modes_;
  TerminalInput input_;
  DescriptorSink output_;
  std::optional<FramePresenter> presenter_;  // while the terminal is ours
  std::optional<WindowTitle> title_;         // likewise
  bool terminal_ = false;
  bool hung_up_ = false;
  std::string note_;
};

}  // namespace korax
