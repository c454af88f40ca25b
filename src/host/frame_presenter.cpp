// The frame policy and the drawing of frames: cells by differences, braille symbols, pixels,
// and the request for a larger window.
#include "host/frame_presenter.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "host/pixel_encoder.hpp"
#include "term/braille.hpp"
#include "term/sequences.hpp"

namespace korax {

namespace {
// The cell size a pixel picture assumes when the terminal does not tell its pixels.
constexpr int kDefaultCellWidthPx = 8;
constexpr int kDefaultCellHeightPx = 16;
}  // namespace

FramePresenter::FramePresenter(ByteSink& out, const TerminalCapabilities& capabilities)
    : sink_(out),
      capabilities_(capabilities),
      painter_(capabilities.depth, capabilities.utf8, capabilities.erase) {}

FramePresenter::~FramePresenter() = default;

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
  if (first) return false;
  // Terminals reflow or drop cells on a resize: start from a clear screen.
  out_ += kClearScreen;
  painter_.Invalidate();
  too_small_shown_ = false;
  drawn_once_ = false;
  Flush();
  return true;
}

std::optional<std::int64_t> FramePresenter::next_deadline_ns() const {
  if (!frame_held_) return std::nullopt;
  return last_frame_ns_ + kFrameIntervalNs;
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
  painter_.Invalidate();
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
  const bool pixels = graphics_on && capabilities_.pictures != Pictures::kSymbols && !too_small_;
  if ((reason == PresentReason::kBusy || pixels) && drawn_once_ &&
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
  painter_.Invalidate();
}

void FramePresenter::DrawPixels(const GraphicsScreen& graphics) {
  int cell_width = kDefaultCellWidthPx;
  int cell_height = kDefaultCellHeightPx;
  if (size_.width_px > 0 && size_.height_px > 0 && size_.columns > 0 && size_.rows > 0) {
    cell_width = std::max(1, size_.width_px / size_.columns);
    cell_height = std::max(1, size_.height_px / size_.rows);
  }
  if (!pixels_) pixels_ = std::make_unique<PixelEncoder>();
  const PixelProtocol protocol =
      capabilities_.pictures == Pictures::kKitty ? PixelProtocol::kKitty : PixelProtocol::kSixel;
  if (protocol == PixelProtocol::kKitty) out_ += kKittyDeleteAll;  // one picture, not a stack
  out_ += kCursorHome;
  out_ +=
      pixels_->Encode(graphics, protocol, cell_width * kScreenColumns, cell_height * kScreenRows);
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
    painter_.Invalidate();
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
    painter_.Invalidate();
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
  } else if (!pixels) {
    BrailleFrame braille;
    RenderBraille(graphics, braille);
    FrameFromBraille(braille, frame_);
    text_cache_.screen = nullptr;
    painter_.Paint(frame_, Place{0, 0}, out_);
  } else {
    DrawPixels(graphics);
  }
  Flush();
}

}  // namespace korax
