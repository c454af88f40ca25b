// Presenting frames on a terminal: the text screen through the difference painter, the graphics
// screen as braille symbols or pixels, at once when the program goes idle and at most at the
// frame rate while output keeps coming; a window too small is asked to grow. It writes only
// to its byte sink, so it runs over a test's buffer as it runs over the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/display.hpp"
#include "term/braille.hpp"
#include "term/byte_sink.hpp"
#include "term/cell_painter.hpp"
#include "term/colour_mapping.hpp"
#include "term/terminal_size.hpp"

namespace korax {

class GraphicsScreen;
struct PixelFrames;

// How the graphics screen is shown: braille symbols in the cells, or sixel or kitty pixels.
enum class Pictures { kSymbols, kSixel, kKitty };

// What the terminal can show, as the front end found out from terminfo, the locale and the
// terminal's own answers.
struct TerminalCapabilities {
  ColourDepth depth = ColourDepth::k256;
  bool utf8 = true;
  Pictures pictures = Pictures::kSymbols;
  EraseAbilities erase;  // none known: every blank is written
  // The terminal may take xterm's window operations (CSI 8 ; rows ; columns t): a window too
  // small is asked to grow before the user is.
  bool window_ops = false;
};

class FramePresenter {
 public:
  // Frames while output keeps coming, and graphics frames always, at most this often: 25 a
  // second, so a chart's point is on the screen within 50 ms of its answer, waking included.
  static constexpr std::int64_t kFrameIntervalNs = 40'000'000;
  // How long a terminal asked to grow has to do it before the user is asked instead.
  static constexpr std::int64_t kGrowAnswerNs = 300'000'000;

  FramePresenter(ByteSink& out, const TerminalCapabilities& capabilities);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // The window's size, first and after each change: a window whose cells changed is cleared
  // and drawn whole at the next frame. True when its cells changed after the first.
  bool Resize(const TerminalSize& size);
  // Shows the text screen, or the graphics screen while graphics are on, unless nothing
  // changed; a busy frame or a graphics one within the frame interval of the last is held back
  // (a chart that streams is drawn at the frame rate, not once per answer).
  void Present(const TextScreen& text, const GraphicsScreen& graphics, PresentReason reason,
               std::int64_t now_ns);
  // When a held-back frame is due; nothing when none is held.
  std::optional<std::int64_t> next_deadline_ns() const;
  void Bell();
  // Before the terminal is given back: a picture taken away, colours reset, the cursor shown.
  void Leave();
  // After it was taken again: what it shows now is not ours, so the next frame draws all.
  void Forget();

  const TerminalCapabilities& capabilities() const { return capabilities_; }

 private:
  void Draw(const TextScreen& text, const GraphicsScreen& graphics);
  // The window korax starts in, too small on a terminal that takes window operations, is asked
  // once to grow to 80 x 25 at least; true while it has time to answer.
  bool AskingToGrow(std::int64_t now_ns);
  void DrawTooSmall();
  bool PixelsShown() const;
  void DrawSymbols(const GraphicsScreen& graphics);
  void DrawPixels(const GraphicsScreen& graphics);
  void Flush();
  void InvalidatePainters();

  ByteSink& sink_;
  TerminalCapabilities capabilities_;
  std::string out_;
  CellPainter painter_;
  // The row of symbols under a sixel picture, in the colours nearest the picture's: every
  // terminal that shows sixel has the 256-colour palette, whatever its terminfo entry says.
  CellPainter under_sixel_painter_;
  TermFrame frame_{};
  TextFrameCache text_cache_;
  BrailleRenderer braille_;
  std::unique_ptr<PixelFrames> pixels_;  // made at the first pixel frame

  TerminalSize size_{};
  bool too_small_ = false;
  bool too_small_shown_ = false;
  bool may_ask_to_grow_ = false;
  std::int64_t grow_answer_due_ns_ = 0;
  bool drawn_once_ = false;
  bool showing_graphics_ = false;
  bool cursor_hidden_ = false;
  std::uint64_t shown_text_version_ = 0;
  std::uint64_t shown_graphics_version_ = 0;
  std::int64_t last_frame_ns_ = 0;
  bool frame_held_ = false;
};

}  // namespace korax
