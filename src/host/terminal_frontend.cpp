// The terminal front end: ncurses for the terminal's modes and capabilities, our own difference
// painter for the cells (ncurses resets colours after every update, which costs more bytes per
// typed character than the whole character), a raw non-blocking read of the keys.
#include "host/terminal_frontend.hpp"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "host/monotonic_clock.hpp"
#include "host/pixel_encoder.hpp"
#include "host/signals.hpp"
#include "host/terminal_probe.hpp"
#include "host/write_all.hpp"
#include "term/braille.hpp"

namespace korax {

namespace {

constexpr const char* kResetColours = "\x1b[0m";
constexpr const char* kClearScreen = "\x1b[0m\x1b[2J";
constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,d=A\x1b\\";
constexpr int kProbeTimeoutMs = 250;
constexpr int kDefaultCellWidthPx = 8;
constexpr int kDefaultCellHeightPx = 16;
constexpr std::size_t kReadChunk = 1024;
constexpr int kReadsPerPoll = 8;  // a flood of input cannot hold a poll for long

// What a crash handler writes to give the terminal back; filled while the terminal is ours.
struct CrashState {
  std::atomic<bool> armed{false};
  int input_fd = -1;
  int output_fd = -1;
  termios saved{};
  std::array<char, 256> bytes{};
  std::size_t length = 0;
};
CrashState g_crash;

bool TerminfoString(const char* name, std::string& out) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return false;
  out.append(value);
  return true;
}

}  // namespace

struct TerminalFrontend::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  ~Curses() {
    if (screen != nullptr) delscreen(screen);
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
  }
};

TerminalFrontend::TerminalFrontend(const FrontendOptions& options) : options_(options) {
  // Only the character type: numbers must keep their decimal point whatever the user's locale.
  std::setlocale(LC_CTYPE, "");
  std::string term = options_.term;
  if (term.empty()) {
    if (const char* env = std::getenv("TERM")) term = env;
  }
  if (isatty(options_.input_fd) == 1 && isatty(options_.output_fd) == 1 && !term.empty() &&
      term != "dumb") {
    terminal_ = StartTerminal(term);
  }
  if (terminal_) ChooseGraphics(options_.graphics);
}

TerminalFrontend::~TerminalFrontend() { Restore(); }

std::int64_t TerminalFrontend::Now() const { return options_.clock_ns(); }

bool TerminalFrontend::StartTerminal(const std::string& term) {
  have_saved_termios_ = tcgetattr(options_.input_fd, &saved_termios_) == 0;
  curses_ = std::make_unique<Curses>();
  // ncurses gets its own descriptors, so closing its streams leaves ours open.
  const int out_copy = dup(options_.output_fd);
  const int in_copy = dup(options_.input_fd);
  if (out_copy >= 0) curses_->out = fdopen(out_copy, "w");
  if (in_copy >= 0) curses_->in = fdopen(in_copy, "r");
  if (curses_->out == nullptr || curses_->in == nullptr) {
    if (curses_->out == nullptr && out_copy >= 0) close(out_copy);
    if (curses_->in == nullptr && in_copy >= 0) close(in_copy);
    curses_.reset();
    return false;
  }
  curses_->screen = newterm(term.c_str(), curses_->out, curses_->in);
  if (curses_->screen == nullptr) {
    curses_.reset();
    return false;
  }
  set_term(curses_->screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are decoded from the raw bytes
  intrflush(stdscr, FALSE);
  curs_set(1);
  refresh();  // enters the alternate screen, as ncurses does, and clears it
  active_ = true;

  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  painter_ = CellPainter(DepthForColours(tigetnum("colors")), utf8);

  // The crash path: reset colours, show the cursor, leave the alternate screen, old modes.
  std::string bye = kResetColours;
  bye += kShowCursor;
  TerminfoString("rmcup", bye);
  g_crash.length = std::min(bye.size(), g_crash.bytes.size());
  std::memcpy(g_crash.bytes.data(), bye.data(), g_crash.length);
  g_crash.input_fd = options_.input_fd;
  g_crash.output_fd = options_.output_fd;
  g_crash.saved = saved_termios_;
  g_crash.armed.store(have_saved_termios_);
  SetTerminalRestoreHook(&TerminalFrontend::CrashRestore);
  SetTerminalHandover(this);

  CheckSize(true);
  return true;
}

void TerminalFrontend::ChooseGraphics(const std::string& choice) {
  if (choice == "sixel") {
    pictures_ = Pictures::kSixel;
  } else if (choice == "kitty") {
    pictures_ = Pictures::kKitty;
  } else if (choice == "symbols") {
    pictures_ = Pictures::kSymbols;
  } else {
    std::string term = options_.term;
    if (term.empty()) term = std::getenv("TERM") != nullptr ? std::getenv("TERM") : "";
    if (term.starts_with("linux")) return;  // the console shows neither, and would print the query
    std::string typed;
    const TerminalAbilities abilities =
        ProbeTerminal(options_.input_fd, options_.output_fd, kProbeTimeoutMs, typed);
    if (abilities.kitty) {
      pictures_ = Pictures::kKitty;
    } else if (abilities.sixel) {
      pictures_ = Pictures::kSixel;
    }
    decoder_.Feed({reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size()}, Now());
  }
}

void TerminalFrontend::Restore() {
  if (!active_) return;
  g_crash.armed.store(false);
  SetTerminalRestoreHook(nullptr);
  SetTerminalHandover(nullptr);
  HandBack();  // done already when the program ends while handed back
  active_ = false;
  curses_.reset();
}

// Also the first half of Restore.
void TerminalFrontend::HandBack() {
  if (!active_ || handed_back_) return;
  handed_back_ = true;
  out_.clear();
  if (showing_graphics_ && pictures_ == Pictures::kKitty) out_ += kKittyDeleteAll;
  out_ += kResetColours;
  out_ += kShowCursor;
  Flush();
  endwin();
  if (have_saved_termios_) tcsetattr(options_.input_fd, TCSADRAIN, &saved_termios_);
}

void TerminalFrontend::TakeBack() {
  if (!active_) return;
  if (handed_back_) {
    handed_back_ = false;
    refresh();  // ncurses puts its modes and the alternate screen back
  } else {
    // Stopped without a word (SIGSTOP): the shell took the terminal as it was and set its own
    // modes; other programs may have left the alternate screen meanwhile.
    reset_prog_mode();
    TerminfoString("smcup", out_);
  }
  if (pictures_ == Pictures::kKitty) out_ += kKittyDeleteAll;
  out_ += kClearScreen;
  out_ += kShowCursor;
  painter_.Invalidate();
  drawn_once_ = false;
  showing_graphics_ = false;
  cursor_hidden_ = false;
  too_small_shown_ = false;
  frame_held_ = false;
  CheckSize(true);
  Flush();
}

void TerminalFrontend::CrashRestore() {
  if (!g_crash.armed.exchange(false)) return;
  WriteAll(g_crash.output_fd, g_crash.bytes.data(), g_crash.length, WhenFull::kWait);
  tcsetattr(g_crash.input_fd, TCSANOW, &g_crash.saved);
}

int TerminalFrontend::input_fd() const { return input_open_ ? options_.input_fd : -1; }

std::optional<std::int64_t> TerminalFrontend::next_deadline_ns() const {
  std::optional<std::int64_t> deadline = decoder_.deadline_ns();
  if (frame_held_) {
    const std::int64_t frame = last_frame_ns_ + kFrameIntervalNs;
    if (!deadline.has_value() || frame < *deadline) deadline = frame;
  }
  return deadline;
}

void TerminalFrontend::Bell() {
  if (!active_) return;
  out_.push_back('\a');
  Flush();
}

void TerminalFrontend::Flush() {
  if (!out_.empty()) WriteAll(options_.output_fd, out_.data(), out_.size(), WhenFull::kWait);
  out_.clear();
}

void TerminalFrontend::CheckSize(bool always) {
  if (!TakeWindowChange() && !always) return;
  int rows = kScreenRows;
  int columns = kScreenColumns;
  winsize size{};
  if (ioctl(options_.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows == rows_ && columns == columns_) return;
  const bool resized = rows_ != 0;
  rows_ = rows;
  columns_ = columns;
  too_small_ = columns < kScreenColumns || rows < kScreenRows;
  painter_.set_terminal_columns(columns);
  if (resized) {
    resizeterm(rows, columns);
    // Terminals reflow or drop cells on a resize: start from a clear screen.
    out_ += kClearScreen;
    painter_.Invalidate();
    too_small_shown_ = false;
    drawn_once_ = false;
  }
}

void TerminalFrontend::Present(const TextScreen& text, const GraphicsScreen& graphics,
                               PresentReason reason) {
  if (!active_) return;
  CheckSize();
  const bool graphics_on = graphics.active();
  const bool changed = !drawn_once_ || graphics_on != showing_graphics_ ||
                       (graphics_on ? graphics.version() != shown_graphics_version_
                                    : text.version() != shown_text_version_);
  if (!changed) {
    frame_held_ = false;
    Flush();
    return;
  }
  const std::int64_t now = Now();
  const bool pixels = graphics_on && pictures_ != Pictures::kSymbols && !too_small_;
  if ((reason == PresentReason::kBusy || pixels) && drawn_once_ &&
      now - last_frame_ns_ < kFrameIntervalNs) {
    frame_held_ = true;  // shown at next_deadline_ns(), or by a later frame
    Flush();
    return;
  }
  Draw(text, graphics);
  shown_text_version_ = text.version();
  shown_graphics_version_ = graphics.version();
  last_frame_ns_ = now;
  frame_held_ = false;
  drawn_once_ = true;
}

void TerminalFrontend::DrawTooSmall() {
  if (too_small_shown_) return;
  too_small_shown_ = true;
  char message[160];
  std::snprintf(message, sizeof message,
                "KORAX needs an %d x %d terminal: please enlarge this window (now %d x %d)",
                kScreenColumns, kScreenRows, columns_, rows_);
  if (std::strlen(message) > static_cast<std::size_t>(columns_)) {
    // A narrow window still gets the sizes, which are what the user has to act on.
    std::snprintf(message, sizeof message, "Please enlarge to %d x %d (now %d x %d)",
                  kScreenColumns, kScreenRows, columns_, rows_);
  }
  out_ += kClearScreen;
  out_ += "\x1b[H";
  out_.append(message,
              std::min<std::size_t>(std::strlen(message), static_cast<std::size_t>(columns_)));
  painter_.Invalidate();
}

void TerminalFrontend::DrawPixels(const GraphicsScreen& graphics) {
  int cell_width = kDefaultCellWidthPx;
  int cell_height = kDefaultCellHeightPx;
  winsize size{};
  if (ioctl(options_.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 &&
      size.ws_ypixel > 0 && size.ws_col > 0 && size.ws_row > 0) {
    cell_width = std::max(1, size.ws_xpixel / size.ws_col);
    cell_height = std::max(1, size.ws_ypixel / size.ws_row);
  }
  if (!pixels_) pixels_ = std::make_unique<PixelEncoder>();
  const PixelProtocol protocol =
      pictures_ == Pictures::kKitty ? PixelProtocol::kKitty : PixelProtocol::kSixel;
  if (protocol == PixelProtocol::kKitty) out_ += kKittyDeleteAll;  // one picture, not a stack
  out_ += "\x1b[H";
  out_ +=
      pixels_->Encode(graphics, protocol, cell_width * kScreenColumns, cell_height * kScreenRows);
  painter_.ForgetCursor();
  painter_.ForgetColours();
}

void TerminalFrontend::Draw(const TextScreen& text, const GraphicsScreen& graphics) {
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
  const bool pixels = pictures_ != Pictures::kSymbols;
  if (graphics_on != showing_graphics_) {
    // Entering or leaving graphics: everything is drawn afresh, and a picture is taken away.
    if (showing_graphics_ && pixels) {
      if (pictures_ == Pictures::kKitty) out_ += kKittyDeleteAll;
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

void TerminalFrontend::NoteInputPolled(short revents) {
  note_readable_ = (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  note_pending_ = true;
}

bool TerminalFrontend::InputDue() {
  if (note_pending_ && input_fd() >= 0) {
    note_pending_ = false;
    waiter_notes_ = true;
    if (note_readable_) return true;
    input_looked_ns_ = Now();  // the poll looked for us just now
    return false;
  }
  // Without a waiter that reports its polls, every keyboard poll has to look itself.
  return !waiter_notes_ || Now() - input_looked_ns_ >= kInputLookIntervalNs;
}

void TerminalFrontend::ReadInput() {
  if (input_open_ && InputDue()) {
    input_looked_ns_ = Now();
    std::array<std::uint8_t, kReadChunk> buffer{};
    for (int i = 0; i < kReadsPerPoll; ++i) {
      pollfd p{options_.input_fd, POLLIN, 0};
      const int ready = poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
      const ssize_t n = read(options_.input_fd, buffer.data(), buffer.size());
      if (n > 0) {
        decoder_.Feed(std::span(buffer.data(), static_cast<std::size_t>(n)), Now());
        // A short read took all the terminal had: the next look is for the next keys.
        if (static_cast<std::size_t>(n) < buffer.size()) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      input_open_ = false;  // end of input, or the terminal hung up
      break;
    }
  }
  if (decoder_.deadline_ns()) decoder_.Tick(Now());  // a lone ESC settles
}

bool TerminalFrontend::KeyWaiting() {
  // A keyboard poll asks TakeBreak and then KeyWaiting: the terminal is looked at once for both.
  if (!looked_for_break_) ReadInput();
  looked_for_break_ = false;
  return decoder_.KeyWaiting();
}

std::uint8_t TerminalFrontend::TakeKey() {
  looked_for_break_ = false;
  return decoder_.TakeKey();
}

bool TerminalFrontend::TakeBreak() {
  ReadInput();
  looked_for_break_ = true;
  return decoder_.TakeBreak();
}

}  // namespace korax
