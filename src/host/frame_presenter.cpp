// The frame policy and the drawing of frames: cells by differences, braille symbols, sixel or
// kitty pixels, and the request for a larger window.
#include "host/frame_presenter.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/graphics_screen.hpp"
#include "screen/text_screen.hpp"
#include "term/kitty_encoder.hpp"
#include "term/pixel_picture.hpp"
#include "term/sequences.hpp"
#include "term/sixel_encoder.hpp"

namespace korax {

// The picture scaled to the terminal's pixels and the kitty encoder's buffers, kept between
// frames once pixels are drawn.
struct PixelFrames {
  IndexedPicture picture;
  KittyEncoder kitty;
};

FramePresenter::FramePresenter(ByteSink& out, const TerminalCapabilities& capabilities)
    : sink_(out),
      capabilities_(capabilities),
      painter_(capabilities.depth, capabilities.utf8, capabilities.erase),
      under_sixel_painter_(ColourDepth::k256, capabilities.utf8, capabilities.erase) {}

FramePresenter::~FramePresenter() = default;

void FramePresenter::InvalidatePainters() {
  painter_.Invalidate();
  under_sixel_painter_.Invalidate();
}

void FramePresenter::Flush() {
  if (!out_.empty()) sink_.Write(out_);
  out_.clear();
}

bool FramePresenter::Resize(const TerminalSize& size) {
  const bool first = size_.rows == 0;
  const bool cells_changed = size.rows != size_.rows || size.columns != size_.columns;
  size_ = size;
  if (!cells_changed) return false;
  too_small_ = size.columns < kScreenColumns || size.rows < kScreenRows;
  painter_.set_terminal_size(size);
  under_sixel_painter_.set_terminal_size(size);
  // Only the window korax was started in is asked to grow: one made smaller later was made so
  // by the user.
  if (first) may_ask_to_grow_ = too_small_ && capabilities_.window_ops;
  if (first) return false;
  // Terminals reflow or drop cells on a resize: start from a clear screen.
  out_ += kClearScreen;
  InvalidatePainters();
  too_small_shown_ = false;
  drawn_once_ = false;
  Flush();
  return true;
}

std::optional<std::int64_t> FramePresenter::next_deadline_ns() const {
  if (!frame_held_) return std::nullopt;
  return std::max(last_frame_ns_ + kFrameIntervalNs, grow_answer_due_ns_);
}

bool FramePresenter::AskingToGrow(std::int64_t now_ns) {
  if (may_ask_to_grow_) {
    may_ask_to_grow_ = false;
    grow_answer_due_ns_ = now_ns + kGrowAnswerNs;
    // Never smaller than it is: a wide window of 24 rows keeps its columns.
    char request[32];
    std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", std::max(size_.rows, kScreenRows),
                  std::max(size_.columns, kScreenColumns));
    out_ += request;
  }
  return now_ns < grow_answer_due_ns_;
}

void FramePresenter::Bell() {
  out_.push_back('\a');
  Flush();
}

void FramePresenter::Leave() {
  out_.clear();
  if (showing_graphics_ && capabilities_.pictures == Pictures::kKitty) out_ += kKittyDeleteAll;
  out_ += kResetColours;
  out_ += kShowCursor;
  Flush();
}

void FramePresenter::Forget() {
  if (capabilities_.pictures == Pictures::kKitty) out_ += kKittyDeleteAll;
  out_ += kClearScreen;
  out_ += kShowCursor;
  InvalidatePainters();
  drawn_once_ = false;
  showing_graphics_ = false;
  cursor_hidden_ = false;
  too_small_shown_ = false;
  frame_held_ = false;
  Flush();
}

void FramePresenter::Present(const TextScreen& text, const GraphicsScreen& graphics,
                             PresentReason reason, std::int64_t now_ns) {
  const bool graphics_on = graphics.active();
  const bool changed = !drawn_once_ || graphics_on != showing_graphics_ ||
                       (graphics_on ? graphics.version() != shown_graphics_version_
                                    : text.version() != shown_text_version_);
  if (!changed) {
    frame_held_ = false;
    Flush();
    return;
  }
  // A window too small is asked to grow first; the frame waits for its answer.
  if (too_small_ && AskingToGrow(now_ns)) {
    frame_held_ = true;
    Flush();
    return;
  }
  // A graphics frame is a whole picture: drawn at most at the frame rate, so a chart that
  // streams costs the same whatever the rate of its answers.
  if ((reason == PresentReason::kBusy || graphics_on) && drawn_once_ &&
      now_ns - last_frame_ns_ < kFrameIntervalNs) {
    frame_held_ = true;  // shown at next_deadline_ns(), or by a later frame
    Flush();
    return;
  }
  Draw(text, graphics);
  shown_text_version_ = text.version();
  shown_graphics_version_ = graphics.version();
  last_frame_ns_ = now_ns;
  frame_held_ = false;
  drawn_once_ = true;
}

void FramePresenter::DrawTooSmall() {
  if (too_small_shown_) return;
  too_small_shown_ = true;
  char message[160];
  std::snprintf(message, sizeof message,
                "KORAX needs an %d x %d terminal: please enlarge this window (now %d x %d)",
                kScreenColumns, kScreenRows, size_.columns, size_.rows);
  if (std::strlen(message) > static_cast<std::size_t>(size_.columns)) {
    // A narrow window still gets the sizes, which are what the user has to act on.
    std::snprintf(message, sizeof message, "Please enlarge to %d x %d (now %d x %d)",
                  kScreenColumns, kScreenRows, size_.columns, size_.rows);
  }
  out_ += kClearScreen;
  out_ += kCursorHome;
  out_.append(message,
              std::min<std::size_t>(std::strlen(message), static_cast<std::size_t>(size_.columns)));
  InvalidatePainters();
}

bool FramePresenter::PixelsShown() const {
  if (capabilities_.pictures == Pictures::kSymbols) return false;
  // A sixel picture is as large as the terminal's pixels make it: without knowing them it could
  // run past the window and scroll it. A kitty picture is fitted to its cells by the terminal.
  return capabilities_.pictures == Pictures::kKitty ||
         (size_.width_px >= size_.columns && size_.height_px >= size_.rows);
}

void FramePresenter::DrawSymbols(const GraphicsScreen& graphics) {
  FrameFromBraille(braille_.Render(graphics), frame_);
  text_cache_.screen = nullptr;
  painter_.Paint(frame_, Place{0, 0}, out_);
}

void FramePresenter::DrawPixels(const GraphicsScreen& graphics) {
  if (!pixels_) pixels_ = std::make_unique<PixelFrames>();
  IndexedPicture& picture = pixels_->picture;
  if (capabilities_.pictures == Pictures::kKitty) {
    // In the terminal's own pixels where it tells them, so it need not scale (and blend).
    const bool known = size_.width_px >= size_.columns && size_.height_px >= size_.rows;
    ScalePicture(graphics, known ? size_.width_px / size_.columns * kScreenColumns : kGraphicsWidth,
                 known ? size_.height_px / size_.rows * kScreenRows : kGraphicsHeight, picture);
    out_ += kKittyDeleteAll;  // one picture, not a stack
    out_ += kCursorHome;
    pixels_->kitty.Append(picture, kScreenColumns, kScreenRows, out_);
  } else {
    const int cell_width = size_.width_px / size_.columns;
    const int cell_height = size_.height_px / size_.rows;
    ScalePicture(graphics, cell_width * kScreenColumns, cell_height * kScreenRows, picture);
    // A sixel image leaves the cursor on its last text row, and a terminal scrolls when that is
    // the window's last row (xterm also never shows sixel pixels in the last row's lower part).
    // So in a window of exactly 25 rows the picture covers rows 1 to 24 and row 25 is drawn in
    // symbols beneath it; in a taller window it covers all 25.
    int pixel_rows = kScreenRows;
    if (size_.rows <= kScreenRows) {
      pixel_rows = kScreenRows - 1;
      const BrailleFrame& braille = braille_.Render(graphics);
      const std::uint8_t background = graphics.background & 0x0F;
      frame_.fill(TermCell{U' ', background, background});  // under the picture
      FrameFromBraille(braille, frame_, kScreenRows);
      text_cache_.screen = nullptr;
      // The sixel and the other painter moved the cursor and changed colours since.
      under_sixel_painter_.ForgetCursor();
      under_sixel_painter_.ForgetColours();
      under_sixel_painter_.Paint(frame_, Place{0, 0}, out_);
    }
    out_ += kCursorHome;
    AppendSixel(picture, pixel_rows * cell_height, out_);
  }
  painter_.ForgetCursor();
  painter_.ForgetColours();
}

void FramePresenter::Draw(const TextScreen& text, const GraphicsScreen& graphics) {
  if (too_small_) {
    DrawTooSmall();
    Flush();
    return;
  }
  if (too_small_shown_) {
    too_small_shown_ = false;
    out_ += kClearScreen;
    InvalidatePainters();
  }
  const bool graphics_on = graphics.active();
  const bool pixels = capabilities_.pictures != Pictures::kSymbols;
  if (graphics_on != showing_graphics_) {
    // Entering or leaving graphics: everything is drawn afresh, and a picture is taken away.
    if (showing_graphics_ && pixels) {
      if (capabilities_.pictures == Pictures::kKitty) out_ += kKittyDeleteAll;
      out_ += kClearScreen;
    } else if (graphics_on && pixels) {
      out_ += kClearScreen;
    }
    InvalidatePainters();
    braille_.Invalidate();
    showing_graphics_ = graphics_on;
  }
  if (graphics_on != cursor_hidden_) {
    out_ += graphics_on ? kHideCursor : kShowCursor;  // graphics modes have no cursor
    cursor_hidden_ = graphics_on;
  }
  if (!graphics_on) {
    // frame_ holds what was painted last, so the rows it keeps need no look.
    const RowSet rows = FrameFromText(text, frame_, text_cache_);
    painter_.Paint(frame_, text.HardwareCursor(), out_, rows);
  } else if (PixelsShown()) {
    DrawPixels(graphics);
  } else {
    DrawSymbols(graphics);
  }
  Flush();
}

}  // namespace korax
