// The terminal front end on a pseudo-terminal, its output read back through libvterm: frames
// through the presenter, keys, the waiter's wake-ups, a window change and giving the terminal
// back. (The frames themselves: frame_presenter_test.cpp, without a terminal.)
#include "host/terminal_frontend.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "e2e/vterm_harness.hpp"
#include "host/signals.hpp"
#include "host/terminal_layout.hpp"
#include "screen/graphics_screen.hpp"
#include "screen/text_screen.hpp"
#include "term/cga_palette.hpp"

namespace korax {
namespace {

std::int64_t g_now_ns = 1'000'000'000;
std::int64_t FakeNow() { return g_now_ns; }
constexpr std::int64_t kMs = 1'000'000;

// A pseudo-terminal whose far end is a libvterm screen.
class PtyScreen : public e2e::VtermReader {
 public:
  explicit PtyScreen(int columns = 80, int rows = 25) : VtermReader(columns, rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~PtyScreen() {
    close(master_);
    close(slave_);
  }

  int slave() const { return slave_; }

  // Feeds what the program wrote into the emulator; returns how many bytes that was.
  std::size_t Pump() {
    std::size_t total = 0;
    char buffer[8192];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      Feed({buffer, static_cast<std::size_t>(n)});
      total += static_cast<std::size_t>(n);
    }
    return total;
  }

  // Types keys and waits until the terminal side can read them: a pty hands bytes on
  // asynchronously.
  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd p{slave_, POLLIN, 0};
    poll(&p, 1, 2000);
  }
  // The kernel signals a resize to the terminal's foreground process group, which a test is
  // not: the signal is raised here, and taken in (unless `take_in` is false) as the waiter takes
  // it in when it wakes for it. The front end reads the size only after that signal.
  void Resize(int columns, int rows, bool take_in = true) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    VtermReader::Resize(columns, rows);
    raise(SIGWINCH);
    if (take_in) ThrowIfSignalled();
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

int Xterm(int cga) { return kCgaToXterm256[static_cast<std::size_t>(cga)]; }

class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    g_now_ns = 1'000'000'000;
    InstallSignalHandlers();  // a window change reaches the front end through them
  }
  void TearDown() override { ClearPendingSignalForTest(); }
  FrontendOptions Options(const PtyScreen& pty) {
    FrontendOptions options;
    options.graphics = "symbols";
    options.input_fd = pty.slave();
    options.output_fd = pty.slave();
    options.term = "xterm-256color";
    options.clock_ns = &FakeNow;
    return options;
  }
  TextScreen text_;
  GraphicsScreen graphics_;
};

// The frames themselves are the presenter's, tested without a terminal; here the front end
// presents through it on a pseudo-terminal with the capabilities it chose, and a frame held
// back is the front end's deadline.
TEST_F(FrontendTest, FramesReachTheTerminalAndAHeldOneSetsTheDeadline) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  ASSERT_TRUE(frontend.is_terminal());
  EXPECT_TRUE(frontend.HasGraphics());
  testing::DrawTerminalLayout(text_);
  frontend.Present(text_, graphics_, PresentReason::kBusy);
  pty.Pump();
  EXPECT_EQ(pty.Text(1, 1, 25), "Current Working Directory");
  EXPECT_EQ(pty.Foreground(1, 1).index, Xterm(4));
  EXPECT_EQ(pty.Background(1, 1).index, Xterm(7));
  EXPECT_EQ(pty.Cursor(), (std::pair{40, 8}));
  EXPECT_FALSE(frontend.next_deadline_ns().has_value());

  g_now_ns += 10 * kMs;
  text_.WriteText("1");
  frontend.Present(text_, graphics_, PresentReason::kBusy);
  EXPECT_EQ(pty.Pump(), 0u) << "held back";
  ASSERT_TRUE(frontend.next_deadline_ns().has_value());
  EXPECT_EQ(*frontend.next_deadline_ns(), g_now_ns - 10 * kMs + FramePresenter::kFrameIntervalNs);
  g_now_ns = *frontend.next_deadline_ns();
  frontend.Present(text_, graphics_, PresentReason::kBusy);
  pty.Pump();
  EXPECT_EQ(pty.Glyph(40, 8), U'1');
  EXPECT_FALSE(frontend.next_deadline_ns().has_value());

  // Graphics as the symbols the options ask for.
  graphics_.set_active(true);
  graphics_.SetPixel(0, 0, 14);
  g_now_ns += 100 * kMs;
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Glyph(1, 1), U'\u2801');
}

TEST_F(FrontendTest, KeysFromTheTerminal) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  pty.Type("\033OPa\033[3~\xc3\xa9\x03z");
  EXPECT_TRUE(frontend.TakeBreak()) << "Ctrl-C is noticed behind the keys queued before it";
  EXPECT_FALSE(frontend.TakeBreak());
  std::vector<int> keys;
  while (frontend.KeyWaiting()) keys.push_back(frontend.TakeKey());
  EXPECT_EQ(keys, (std::vector<int>{0, 59, 'a', 0, 83, 130, 'z'}));

  pty.Type("\033");
  EXPECT_FALSE(frontend.KeyWaiting());
  ASSERT_TRUE(frontend.next_deadline_ns().has_value());
  g_now_ns = *frontend.next_deadline_ns();
  ASSERT_TRUE(frontend.KeyWaiting());
  EXPECT_EQ(frontend.TakeKey(), 27);
}

// Once a waiter reports its polls of input_fd(), the terminal is read when a poll saw keys, and a
// program busy without sleeping still notices Ctrl-C within the look interval.
TEST_F(FrontendTest, KeysAreReadWhenThePollSawThemAndCtrlCWithinTheLookIntervalWhileBusy) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  frontend.NoteInputPolled(0);  // the waiter slept, saw nothing
  pty.Type("a");
  frontend.NoteInputPolled(POLLIN);  // its next poll saw the key
  ASSERT_TRUE(frontend.KeyWaiting());
  EXPECT_EQ(frontend.TakeKey(), 'a');

  pty.Type("b\x03");
  g_now_ns += TerminalInput::kInputLookIntervalNs;  // busy: no poll reports meanwhile
  EXPECT_TRUE(frontend.TakeBreak()) << "Ctrl-C is noticed behind the key queued before it";
  ASSERT_TRUE(frontend.KeyWaiting());
  EXPECT_EQ(frontend.TakeKey(), 'b');
}

// The waiter sleeps in poll() on input_fd() and the signals' descriptor: it must wake for a key
// and for a window resize.
TEST_F(FrontendTest, TheWaitersDescriptorsWakeForKeysAndResizes) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  testing::DrawTerminalLayout(text_);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  // A pty hands typed bytes on asynchronously: a wake-up is given a moment to arrive.
  const auto readable = [&](int fd, int wait_ms = 0) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, wait_ms) == 1;
  };
  EXPECT_FALSE(readable(frontend.input_fd()));
  pty.Type("k");
  EXPECT_TRUE(readable(frontend.input_fd(), 2000));
  ASSERT_TRUE(frontend.KeyWaiting());
  EXPECT_EQ(frontend.TakeKey(), 'k');
  EXPECT_FALSE(readable(frontend.input_fd()));

  ASSERT_FALSE(readable(SignalWakeFd()));
  pty.Resize(60, 20, /*take_in=*/false);
  EXPECT_TRUE(readable(SignalWakeFd(), 2000));
  ThrowIfSignalled();
  EXPECT_FALSE(readable(SignalWakeFd())) << "taking the signal in settles the wake-up";
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Text(1, 1, 39), "Please enlarge to 80 x 25 (now 60 x 20)");
}

TEST_F(FrontendTest, RestoreGivesTheShellItsScreenAndModesBack) {
  PtyScreen pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  ASSERT_EQ(write(pty.slave(), "shell$ korax", 12), 12);
  pty.Pump();
  {
    TerminalFrontend frontend(Options(pty));
    termios raw{};
    tcgetattr(pty.slave(), &raw);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    testing::DrawTerminalLayout(text_);
    frontend.Present(text_, graphics_, PresentReason::kIdle);
    pty.Pump();
    EXPECT_EQ(pty.Text(1, 1, 7), "Current");
    frontend.Restore();
    frontend.Restore();  // again: harmless
    pty.Pump();
    EXPECT_EQ(pty.Text(1, 1, 12), "shell$ korax");
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The window title beside the picture: the port and rate, long work's progress at most a few
// times a second, and the terminal's own title given back at the end and around a stop.
TEST_F(FrontendTest, TheWindowTitleShowsTheLineAndProgressAndIsGivenBack) {
  PtyScreen pty;
  pty.Feed("\x1b]2;shell title\x07");  // what the terminal showed before korax
  ASSERT_EQ(pty.Title(), "shell title");
  FrontendOptions options = Options(pty);
  options.port_names = {"/dev/ttyUSB0", "/dev/ttyS1"};
  {
    TerminalFrontend frontend(options);
    pty.Pump();
    EXPECT_EQ(pty.Title(), "KORAX");
    testing::DrawTerminalLayout(text_);
    frontend.Present(text_, graphics_, PresentReason::kIdle);
    pty.Pump();
    const std::string picture = pty.Dump();

    g_now_ns += 500 * kMs;
    frontend.ShowLine(0, 9600);
    pty.Pump();
    EXPECT_EQ(pty.Title(), "KORAX: COM1 /dev/ttyUSB0, 9600 bps");

    // 64 parameters at 7 ms each: the title follows at most every 250 ms, and the last
    // state is written when its turn comes.
    const std::size_t before = pty.Titles().size();
    const std::int64_t line_shown = g_now_ns;
    for (std::uint32_t n = 0; n < 64; ++n) {
      g_now_ns += 7 * kMs;
      frontend.ShowProgress({Work::kReadingParameters, n, 64});
      frontend.Present(text_, graphics_, PresentReason::kIdle);
      pty.Pump();
    }
    ASSERT_EQ(pty.Titles().size() - before, 1u) << "one title in 448 ms";
    EXPECT_EQ(pty.Titles()[before], "KORAX: reading parameter 36 of 64, 54 %");
    ASSERT_TRUE(frontend.next_deadline_ns().has_value());
    EXPECT_EQ(*frontend.next_deadline_ns(), line_shown + 252 * kMs + WindowTitle::kIntervalNs);
    g_now_ns = *frontend.next_deadline_ns();
    frontend.Present(text_, graphics_, PresentReason::kIdle);
    pty.Pump();
    EXPECT_EQ(pty.Title(), "KORAX: reading parameter 64 of 64, 98 %");
    EXPECT_FALSE(frontend.next_deadline_ns().has_value());

    g_now_ns += 300 * kMs;
    frontend.ShowProgress({});
    pty.Pump();
    EXPECT_EQ(pty.Title(), "KORAX: COM1 /dev/ttyUSB0, 9600 bps");
    EXPECT_EQ(pty.Dump(), picture) << "the title never touches the picture";

    // A stop gives the shell its title, the continue takes ours again.
    frontend.HandBack();
    pty.Pump();
    EXPECT_EQ(pty.Title(), "shell title");
    frontend.TakeBack();
    pty.Pump();
    EXPECT_EQ(pty.Title(), "KORAX: COM1 /dev/ttyUSB0, 9600 bps");
    // A stop without a word (SIGSTOP): another program's title meanwhile, ours again after.
    pty.Feed("\x1b]2;vim\x07");
    frontend.TakeBack();
    pty.Pump();
    EXPECT_EQ(pty.Title(), "KORAX: COM1 /dev/ttyUSB0, 9600 bps");
    frontend.Restore();
    pty.Pump();
    EXPECT_EQ(pty.Title(), "shell title");
  }

  // A terminal without a title (the Linux console) is sent none.
  options.term = "linux";
  const std::size_t titles = pty.Titles().size();
  TerminalFrontend console(options);
  console.ShowLine(0, 1200);
  console.Restore();
  pty.Pump();
  EXPECT_EQ(pty.Titles().size(), titles);
}

TEST_F(FrontendTest, ACrashGivesTheShellItsTitleBackToo) {
  PtyScreen pty;
  pty.Feed("\x1b]2;shell title\x07");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InstallSignalHandlers();
    TerminalFrontend frontend(Options(pty));
    g_now_ns += 1000 * kMs;
    frontend.ShowLine(0, 1200);
    raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  pty.Pump();
  EXPECT_NE(std::find(pty.Titles().begin(), pty.Titles().end(), "KORAX: COM1, 1200 bps"),
            pty.Titles().end());
  EXPECT_EQ(pty.Title(), "shell title");
  EXPECT_FALSE(pty.AltScreen());
}

TEST(FrontendWithoutTerminal, ReadsKeysFromItsInputAndShowsNothing) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(write(pipe_fds[1], "\r2\033OP", 5), 5);
  close(pipe_fds[1]);
  FrontendOptions options;
  options.input_fd = pipe_fds[0];
  options.output_fd = pipe_fds[0];
  TerminalFrontend frontend(options);
  EXPECT_FALSE(frontend.is_terminal());
  EXPECT_FALSE(frontend.HasGraphics());
  std::vector<int> keys;
  while (frontend.KeyWaiting()) keys.push_back(frontend.TakeKey());
  EXPECT_EQ(keys, (std::vector<int>{13, '2', 0, 59}));
  EXPECT_EQ(frontend.input_fd(), -1) << "the input ended: nothing left to poll";
  close(pipe_fds[0]);
}

}  // namespace
}  // namespace korax
