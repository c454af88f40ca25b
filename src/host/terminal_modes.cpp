// The terminal's modes through ncurses: newterm on descriptors of its own, raw mode, the
// alternate screen, and the bytes a crash writes to give the terminal back.
#include "host/terminal_modes.hpp"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/signals.hpp"
#include "host/terminfo_entry.hpp"
#include "host/write_all.hpp"
#include "screen/text_screen.hpp"
#include "term/sequences.hpp"

namespace korax {

std::vector<std::string> TerminfoStandIns(const std::string& term) {
  const bool no_colours = term.ends_with("-mono") || term.ends_with("-m");
  const bool few_colours =
      term.find("color") != std::string::npos && term.find("256color") == std::string::npos;
  std::vector<std::string> entries;
  if (!no_colours && !few_colours) entries.emplace_back("xterm-256color");
  if (!no_colours) entries.emplace_back("xterm");
  entries.emplace_back("vt100");
  return entries;
}

namespace {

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

// terminfo has the capability `name`, and it is `ansi`, the form the painter writes.
bool TerminfoIs(const char* name, const char* ansi) {
  std::string value;
  return TerminfoString(name, value) && value == ansi;
}

}  // namespace

struct TerminalModes::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  ~Curses() {
    if (screen != nullptr) delscreen(screen);
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
  }
};

TerminalModes::TerminalModes(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {}

TerminalModes::~TerminalModes() { Restore(); }

bool TerminalModes::Start(const std::string& term) {
  have_saved_termios_ = tcgetattr(input_fd_, &saved_termios_) == 0;
  curses_ = std::make_unique<Curses>();
  // ncurses gets its own descriptors, so closing its streams leaves ours open.
  const int out_copy = dup(output_fd_);
  const int in_copy = dup(input_fd_);
  if (out_copy >= 0) curses_->out = fdopen(out_copy, "w");
  if (in_copy >= 0) curses_->in = fdopen(in_copy, "r");
  if (curses_->out == nullptr || curses_->in == nullptr) {
    if (curses_->out == nullptr && out_copy >= 0) close(out_copy);
    if (curses_->in == nullptr && in_copy >= 0) close(in_copy);
    curses_.reset();
    return false;
  }
  fallback_.clear();
  std::string entry = term;
  if (!HasTerminfoEntry(term, output_fd_)) {
    entry.clear();
    for (const std::string& stand_in : TerminfoStandIns(term)) {
      if (stand_in == term || !HasTerminfoEntry(stand_in, output_fd_)) continue;
      entry = fallback_ = stand_in;
      break;
    }
  }
  if (!entry.empty()) curses_->screen = newterm(entry.c_str(), curses_->out, curses_->in);
  if (curses_->screen == nullptr) {
    fallback_.clear();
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

  // The crash path: reset colours, show the cursor, leave the alternate screen, old modes.
  std::string bye = kResetColours;
  bye += kShowCursor;
  TerminfoString("rmcup", bye);
  g_crash.length = std::min(bye.size(), g_crash.bytes.size());
  std::memcpy(g_crash.bytes.data(), bye.data(), g_crash.length);
  g_crash.input_fd = input_fd_;
  g_crash.output_fd = output_fd_;
  g_crash.saved = saved_termios_;
  g_crash.armed.store(have_saved_termios_);
  SetTerminalRestoreHook(&TerminalModes::CrashRestore);
  return true;
}

ColourDepth TerminalModes::colour_depth() const {
  return DepthForColours(active_ ? tigetnum("colors") : 0);
}

EraseAbilities TerminalModes::erase() const {
  if (!active_) return {};
  return {TerminfoIs("ech", "\x1b[%p1%dX"), TerminfoIs("el", "\x1b[K"), TerminfoIs("ed", "\x1b[J"),
          tigetflag("bce") > 0};
}

bool TerminalModes::utf8() const { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

TerminalSize TerminalModes::Size() const {
  TerminalSize size{kScreenRows, kScreenColumns, 0, 0};
  winsize window{};
  if (ioctl(output_fd_, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
    size = {window.ws_row, window.ws_col, window.ws_xpixel, window.ws_ypixel};
  }
  return size;
}

void TerminalModes::Resized(const TerminalSize& size) {
  if (active_) resizeterm(size.rows, size.columns);
}

void TerminalModes::HandBack() {
  if (!active_ || handed_back_) return;
  handed_back_ = true;
  endwin();
  if (have_saved_termios_) tcsetattr(input_fd_, TCSADRAIN, &saved_termios_);
}

void TerminalModes::TakeBack() {
  if (!active_) return;
  if (handed_back_) {
    handed_back_ = false;
    refresh();  // ncurses puts its modes and the alternate screen back
    return;
  }
  // Stopped without a word (SIGSTOP): the shell took the terminal as it was and set its own
  // modes; other programs may have left the alternate screen meanwhile.
  reset_prog_mode();
  std::string enter;
  if (TerminfoString("smcup", enter)) {
    WriteAll(output_fd_, enter.data(), enter.size(), WhenFull::kWait);
  }
}

void TerminalModes::Restore() {
  if (!active_) return;
  g_crash.armed.store(false);
  SetTerminalRestoreHook(nullptr);
  HandBack();  // done already when the program ends while handed back
  active_ = false;
  curses_.reset();
}

void TerminalModes::AddCrashBytes(const std::string& bytes) {
  if (!active_) return;
  const std::size_t room = g_crash.bytes.size() - g_crash.length;
  if (bytes.size() > room) return;  // never half a sequence
  std::memcpy(g_crash.bytes.data() + g_crash.length, bytes.data(), bytes.size());
  g_crash.length += bytes.size();
}

void TerminalModes::CrashRestore() {
  if (!g_crash.armed.exchange(false)) return;
  WriteAll(g_crash.output_fd, g_crash.bytes.data(), g_crash.length, WhenFull::kWait);
  tcsetattr(g_crash.input_fd, TCSANOW, &g_crash.saved);
}

}  // namespace korax
