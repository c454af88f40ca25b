// The end-to-end harness: libvterm, forkpty, polling with time limits, child processes.
#include "e2e/vterm_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/utf8.hpp"

namespace korax::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Answers the program's queries (device attributes and the like) as a terminal would.
void WriteBack(const char* bytes, size_t length, void* user) {
  // The user pointer leads to the descriptor, not to a copy of it. A short write goes on from
  // where it stopped and an interrupted one is repeated; other failures end the loop without a
  // report.
  const int fd = *static_cast<int*>(user);
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Follows the shell's convention, so a program ended by SIGKILL (9) gives 137. A state that is
// neither an exit nor a signal death gives -1.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// Runs in the forked child. The argv pointers borrow the strings' storage, which lasts until execv
// replaces the process. If execv fails, _exit leaves without running the exit handlers or flushing
// the stdio buffers inherited from the test process.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

std::string BinaryPath(std::string_view name) {
#ifdef KORAX_BINARY_DIR
  return std::string(KORAX_BINARY_DIR) + "/" + std::string(name);
#else
  // With no build directory configured the bare name is used; execv does not search PATH, so it is
  // then taken relative to the working directory.
  return std::string(name);
#endif
}

VtermReader::VtermReader(int columns, int rows, int reply_fd)
    : columns_(columns), rows_(rows), reply_fd_(reply_fd) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  // libvterm keeps the address of reply_fd_, so the reader must stay where it was built; the
  // deleted copy operations ensure that.
  if (reply_fd_ >= 0) vterm_output_set_callback(vt_, &WriteBack, &reply_fd_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm stores the pointer and not the table, so the table must outlive the terminal. One
  // static table serves all readers because `this` travels separately as the user pointer.
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return OnTermProp(static_cast<int>(prop), value, user);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  static VTermParserCallbacks fallbacks = [] {
    VTermParserCallbacks c{};
    c.csi = &VtermReader::OnUnknownCsi;
    return c;
  }();
  vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
  // libvterm needs a reset before the screen is used; it comes after both callback tables are in
  // place.
  vterm_screen_reset(screen_, 1);
}

VtermReader::~VtermReader() { vterm_free(vt_); }

int VtermReader::OnTermProp(int prop, void* value, void* user) {
  auto* reader = static_cast<VtermReader*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) reader->alt_screen_ = static_cast<VTermValue*>(value)->boolean;
  if (prop == VTERM_PROP_TITLE) {
    const char* text = static_cast<VTermValue*>(value)->string;
    reader->title_ = text != nullptr ? text : "";
    reader->titles_.push_back(reader->title_);
  }
  return 1;
}

// Keeps the title stack from sequences libvterm does not handle itself. CSI 22;0t pushes the
// current title, and CSI 23;0t pops it back and also records it in titles_. Returning 0 reports
// the sequence as not handled, which includes a pop from an empty stack.
int VtermReader::OnUnknownCsi(const char* leader, const long args[], int argcount,
                              const char* intermed, char command, void* user) {
  auto* reader = static_cast<VtermReader*>(user);
  if (leader != nullptr || intermed != nullptr || command != 't' || argcount < 1) return 0;
  const long op = CSI_ARG(args[0]);
  // A missing second argument counts as 0, so CSI 22t acts like CSI 22;0t.
  const long which = argcount > 1 && !CSI_ARG_IS_MISSING(args[1]) ? CSI_ARG(args[1]) : 0;
  if (which != 0 && which != 2) return 0;  // the icon's name alone: not kept here
  if (op == 22) {
    reader->title_stack_.push_back(reader->title_);
  } else if (op == 23 && !reader->title_stack_.empty()) {
    reader->title_ = reader->title_stack_.back();
    reader->title_stack_.pop_back();
    reader->titles_.push_back(reader->title_);
  } else {
    return 0;
  }
  return 1;
}

void VtermReader::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermReader::Resize(int columns, int rows) {
  vterm_set_size(vt_, rows, columns);
  columns_ = columns;
  rows_ = rows;
}

// Turns the 1-based place into libvterm's 0-based one. Only the cell's first code point is
// returned, so combining marks are left out.
char32_t VtermReader::Glyph(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : cell.chars[0];
}

// Stops at the right edge: on 80 columns, Text(78, 1, 10) gives three cells.
std::string VtermReader::Text(int column, int row, int count) const {
  std::string text;
  for (int c = column; c < column + count && c <= columns_; ++c) AppendUtf8(Glyph(c, row), text);
  return text;
}

namespace {

CellColour ColourOf(VTermScreen* screen, VTermColor colour) {
  CellColour result;
  // The index must be read before the conversion, which overwrites this local copy with its RGB
  // form.
  if (VTERM_COLOR_IS_INDEXED(&colour)) result.index = colour.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen, &colour);
  result.r = colour.rgb.red;
  result.g = colour.rgb.green;
  result.b = colour.rgb.blue;
  return result;
}

VTermScreenCell CellOf(VTermScreen* screen, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

}  // namespace

CellColour VtermReader::Foreground(int column, int row) const {
  return ColourOf(screen_, CellOf(screen_, column, row).fg);
}

CellColour VtermReader::Background(int column, int row) const {
  return ColourOf(screen_, CellOf(screen_, column, row).bg);
}

bool VtermReader::Bold(int column, int row) const {
  return CellOf(screen_, column, row).attrs.bold != 0;
}

bool VtermReader::Blink(int column, int row) const {
  return CellOf(screen_, column, row).attrs.blink != 0;
}

bool VtermReader::Underline(int column, int row) const {
  return CellOf(screen_, column, row).attrs.underline != 0;
}

bool VtermReader::Reverse(int column, int row) const {
  return CellOf(screen_, column, row).attrs.reverse != 0;
}

std::pair<int, int> VtermReader::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

bool VtermReader::AnyText() const {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const char32_t ch = Glyph(column, row);
      // U+2800 is the braille pattern with no dots; it looks blank and so counts as blank.
      if (ch != U' ' && ch != U'\u2800') return true;
    }
  }
  return false;
}

std::string VtermReader::Dump() const {
  std::string dump;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = Row(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    dump += line;
    dump += '\n';
  }
  return dump;
}

TerminalSession::TerminalSession(pid_t pid, int master, const Launch& launch)
    : VtermReader(launch.columns, launch.rows, master), pid_(pid), master_(master) {
  // Pump reads until nothing is left; without O_NONBLOCK its last read would block instead of
  // ending the loop.
  fcntl(master_, F_SETFL, O_NONBLOCK);
}

std::unique_ptr<TerminalSession> TerminalSession::Start(const std::string& program,
                                                        const Launch& launch) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(launch.columns);
  size.ws_row = static_cast<unsigned short>(launch.rows);
  // Pixel sizes assume cells of 8 by 16, so 80 by 25 reports 640 by 400.
  size.ws_xpixel = static_cast<unsigned short>(launch.columns * 8);
  size.ws_ypixel = static_cast<unsigned short>(launch.rows * 16);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return nullptr;
  if (pid == 0) {
    // The defaults come first so that launch.env can replace them. COLUMNS and LINES are removed
    // because a curses program may prefer them to the pseudo-terminal's real size.
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLUMNS");
    unsetenv("LINES");
    for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
    // Status 126 tells a failed chdir apart from the 127 of a failed exec.
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
    Exec(program, launch.args);
  }
  return std::unique_ptr<TerminalSession>(new TerminalSession(pid, master, launch));
}

TerminalSession::~TerminalSession() {
  // A recorded status means the child was already reaped and its pid may belong to another
  // process, so it must not be signalled again.
  if (pid_ > 0 && !exit_status_.has_value()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

void TerminalSession::Send(std::string_view bytes) {
  WriteBack(bytes.data(), bytes.size(), &master_);
}

void TerminalSession::Resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(columns * 8);
  size.ws_ypixel = static_cast<unsigned short>(rows * 16);
  // The reader changes size before the program hears of it, so a redraw prompted by SIGWINCH lands
  // on a screen of the new size.
  VtermReader::Resize(columns, rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::Pump(std::chrono::milliseconds wait) {
  pollfd p{master_, POLLIN, 0};
  // The wait applies only to the first byte; after that, everything available is read without
  // waiting.
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // drained, or the program closed its side (EIO)
    Feed({buffer, static_cast<std::size_t>(n)});
  }
}

// The condition is tested before the deadline, so it runs at least once even with a zero timeout.
// The program's end does not stop the wait, since its last output may still satisfy the condition.
bool TerminalSession::WaitUntil(const std::function<bool()>& condition,
                                std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Pump();
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    if (!exit_status_.has_value() && pid_ > 0) {
      int status = 0;
      // A child can be reaped only once, so the status is kept here for WaitForExit and the
      // destructor.
      if (waitpid(pid_, &status, WNOHANG) == pid_) exit_status_ = StatusOf(status);
    }
    Pump(20ms);
  }
}

bool TerminalSession::WaitForQuiet(std::chrono::milliseconds quiet,
                                   std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd p{master_, POLLIN, 0};
    // Poll returns 0 only when the full quiet period passed without output; each burst read by
    // Pump starts the period again.
    if (poll(&p, 1, static_cast<int>(quiet.count())) == 0) return true;
    Pump();
    // After a hangup poll returns at once every time and would never report a quiet period.
    if ((p.revents & (POLLHUP | POLLERR)) != 0) return true;  // the program has gone
  }
  return false;
}

bool TerminalSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        // Rows are searched one by one, so text that wraps onto the next row is not found.
        for (int row = 1; row <= rows(); ++row) {
          if (Row(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

std::optional<int> TerminalSession::WaitForExit(std::chrono::milliseconds timeout) {
  // WaitUntil keeps reading output between the checks, so the program cannot get stuck on a full
  // terminal buffer before it exits. On timeout the result is empty.
  WaitUntil(
      [&] {
        if (!exit_status_.has_value()) {
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) == pid_) exit_status_ = StatusOf(status);
        }
        return exit_status_.has_value();
      },
      timeout);
  Pump(50ms);  // the last bytes written before the end
  return exit_status_;
}

std::unique_ptr<SimulatedDriveProcess> SimulatedDriveProcess::Start(
    const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return nullptr;
  const pid_t pid = fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    Exec(BinaryPath("telk-sim"), args);
  }
  // With the parent's write end closed, the read below sees end of file if telk-sim exits without
  // printing a line.
  close(pipe_fds[1]);
  // The object takes over the pid and the descriptor before the wait, so the early return below
  // also stops the child and closes the pipe.
  std::unique_ptr<SimulatedDriveProcess> drive(new SimulatedDriveProcess());
  drive->pid_ = pid;
  drive->stdout_fd_ = pipe_fds[0];
  // The first line is the device; give it a few seconds to come.
  const auto deadline = Clock::now() + 5s;
  char ch = 0;
  while (Clock::now() < deadline) {
    pollfd p{drive->stdout_fd_, POLLIN, 0};
    // The short poll lets the deadline be checked about every 100 ms. Reading single bytes leaves
    // anything after the newline in the pipe.
    if (poll(&p, 1, 100) <= 0) continue;
    if (read(drive->stdout_fd_, &ch, 1) != 1) break;
    if (ch == '\n') break;
    drive->device_.push_back(ch);
  }
  if (drive->device_.empty()) return nullptr;
  return drive;
}

SimulatedDriveProcess::~SimulatedDriveProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 2s;
    // waitpid gives 0 while the child still runs. It gets two seconds to end after SIGTERM, then
    // SIGKILL and a blocking wait, so no zombie is left.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      usleep(10'000);
    }
  }
  // The read end stays open until the child is gone; closed earlier, further output from telk-sim
  // would raise SIGPIPE there.
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

}  // namespace korax::e2e
