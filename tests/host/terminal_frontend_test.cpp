// The terminal front end on a pseudo-terminal, its output read back through libvterm: cells,
// colours, cursor, the bytes it costs, the frame policy, keys, graphics and giving the terminal
// back.
#include "host/terminal_frontend.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "e2e/vterm_harness.hpp"
#include "host/signals.hpp"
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
  // The terminal screen's look: blue on light grey, red labels, a black value.
  static void DrawLayout(TextScreen& text) {
    text.SetAttribute(0x71);
    text.ClearWindow();
    text.SetForeground(4);
    text.MoveCursor(1, 1);
    text.WriteText("Current Working Directory");
    text.SetForeground(0);
    text.MoveCursor(27, 1);
    text.WriteText("/home/service/drives");
    text.SetForeground(4);
    text.MoveCursor(30, 8);
    text.WriteText("Command : ");
    text.MoveCursor(30, 10);
    text.WriteText("Answer  : ");
    text.SetForeground(1);
    text.MoveCursor(40, 8);
  }
  TextScreen text_;
  GraphicsScreen graphics_;
};

TEST_F(FrontendTest, ShowsCellsInTheirCgaColoursWithTheCursorInPlace) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  ASSERT_TRUE(frontend.is_terminal());
  EXPECT_TRUE(frontend.HasGraphics());
  DrawLayout(text_);
  text_.MoveCursor(1, 3);
  text_.SetAttribute(0x1F);
  for (const int code : {0, 1, 3, 28, 29, 30, 31, 127, 130, 196, 219}) {
    text_.WriteChar(static_cast<std::uint8_t>(code == 0 ? ' ' : code));
  }
  text_.MoveCursor(1, 4);
  text_.SetAttribute(0xF4);  // blink bit set: shown without blinking, background light grey
  text_.WriteText("b");
  text_.MoveCursor(44, 8);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();

  EXPECT_EQ(pty.Text(1, 1, 25), "Current Working Directory");
  EXPECT_EQ(pty.Foreground(1, 1).index, Xterm(4));
  EXPECT_EQ(pty.Background(1, 1).index, Xterm(7));
  EXPECT_EQ(pty.Text(27, 1, 20), "/home/service/drives");
  EXPECT_EQ(pty.Foreground(27, 1).index, Xterm(0));
  EXPECT_EQ(pty.Text(30, 8, 10), "Command : ");
  EXPECT_EQ(pty.Foreground(60, 12).index, Xterm(1));  // a blank of the base attribute
  EXPECT_EQ(pty.Background(60, 12).index, Xterm(7));
  const std::u32string glyphs = U" \u263A\u2665\u221F\u2194\u25B2\u25BC\u2302\u00E9\u2500\u2588";
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(pty.Glyph(static_cast<int>(i) + 1, 3), glyphs[i]) << i;
    EXPECT_EQ(pty.Foreground(static_cast<int>(i) + 1, 3).index, Xterm(15));
    EXPECT_EQ(pty.Background(static_cast<int>(i) + 1, 3).index, Xterm(1));
  }
  EXPECT_EQ(pty.Background(1, 4).index, Xterm(7));
  EXPECT_FALSE(pty.Blink(1, 4));
  EXPECT_EQ(pty.Cursor(), (std::pair{44, 8}));
}

TEST_F(FrontendTest, DrawsByDifferencesInFewBytes) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  pty.Pump();
  DrawLayout(text_);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  const std::size_t full = pty.Pump();
  EXPECT_LE(full, 6u * 1024u) << "the whole terminal screen from blank";

  frontend.Present(text_, graphics_, PresentReason::kIdle);
  EXPECT_EQ(pty.Pump(), 0u) << "nothing changed, nothing sent";

  // A typed character echoed on the command line.
  text_.WriteChar('x');
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  EXPECT_LE(pty.Pump(), 32u);
  EXPECT_EQ(pty.Glyph(40, 8), U'x');
  EXPECT_EQ(pty.Cursor(), (std::pair{41, 8}));

  // One cell elsewhere, in another colour, with the cursor staying on the command line.
  const Place cursor = text_.HardwareCursor();
  text_.MoveCursor(20, 6);
  text_.SetForeground(4);
  text_.WriteChar('!');
  text_.MoveCursor(cursor.column, cursor.row);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  EXPECT_LE(pty.Pump(), 32u);
  EXPECT_EQ(pty.Glyph(20, 6), U'!');
  EXPECT_EQ(pty.Foreground(20, 6).index, Xterm(4));
  EXPECT_EQ(pty.Cursor(), (std::pair{cursor.column, cursor.row}));

  // Every cell changed but one colour scheme: still the whole screen within the limit.
  text_.SetAttribute(0x1F);
  text_.ClearWindow();
  text_.WriteText("Parameter page");
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  EXPECT_LE(pty.Pump(), 6u * 1024u);
  EXPECT_EQ(pty.Text(1, 1, 14), "Parameter page");
  EXPECT_EQ(pty.Background(80, 25).index, Xterm(1));
}

TEST_F(FrontendTest, BusyOutputIsShownAtMostEveryFrameInterval) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  DrawLayout(text_);
  frontend.Present(text_, graphics_, PresentReason::kBusy);
  pty.Pump();
  EXPECT_FALSE(frontend.next_deadline_ns().has_value());

  g_now_ns += 10 * kMs;
  text_.WriteText("1");
  frontend.Present(text_, graphics_, PresentReason::kBusy);
  EXPECT_EQ(pty.Pump(), 0u) << "held back";
  ASSERT_TRUE(frontend.next_deadline_ns().has_value());
  EXPECT_EQ(*frontend.next_deadline_ns(), g_now_ns - 10 * kMs + FramePresenter::kFrameIntervalNs);

  g_now_ns = *frontend.next_deadline_ns();
  frontend.Present(text_, graphics_, PresentReason::kBusy);
  EXPECT_GT(pty.Pump(), 0u);
  EXPECT_EQ(pty.Glyph(40, 8), U'1');
  EXPECT_FALSE(frontend.next_deadline_ns().has_value());

  // The program going idle shows the newest screen at once.
  g_now_ns += 1 * kMs;
  text_.WriteText("2");
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Glyph(41, 8), U'2');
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
  DrawLayout(text_);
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

TEST_F(FrontendTest, GraphicsAsSymbolsAndTheTextScreenBackAfter) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  DrawLayout(text_);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();

  graphics_.set_active(true);
  graphics_.background = 1;
  graphics_.Fill(1);
  graphics_.SetPixel(0, 0, 14);  // top left dot of cell (1, 1)
  graphics_.overlay().SetAttribute(0x0F);
  graphics_.overlay().MoveCursor(1, 3);
  graphics_.overlay().WriteText("Gain?");
  g_now_ns += 100 * kMs;
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Glyph(1, 1), U'\u2801');
  EXPECT_EQ(pty.Foreground(1, 1).index, Xterm(14));
  EXPECT_EQ(pty.Background(1, 1).index, Xterm(1));
  EXPECT_EQ(pty.Glyph(2, 1), U' ');
  EXPECT_EQ(pty.Text(1, 3, 5), "Gain?");
  EXPECT_EQ(pty.Text(30, 8, 10), "          ") << "the text screen is not shown";

  graphics_.set_active(false);
  g_now_ns += 100 * kMs;
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Text(1, 1, 25), "Current Working Directory");
  EXPECT_EQ(pty.Text(1, 3, 5), "     ");
  EXPECT_EQ(pty.Background(1, 3).index, Xterm(7));
  EXPECT_EQ(pty.Text(30, 8, 10), "Command : ");
  EXPECT_EQ(pty.Cursor(), (std::pair{40, 8}));
}

TEST_F(FrontendTest, TooSmallTerminalAsksToBeEnlargedThenRedrawsFully) {
  PtyScreen pty;
  TerminalFrontend frontend(Options(pty));
  DrawLayout(text_);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();

  pty.Resize(70, 20);
  text_.WriteText("q");
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Text(1, 1, 40), "Please enlarge to 80 x 25 (now 70 x 20) ");
  EXPECT_EQ(pty.Text(30, 8, 10), "          ");

  pty.Resize(79, 40);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Text(1, 1, 74),
            "KORAX needs an 80 x 25 terminal: please enlarge this window (now 79 x 40) ");
  EXPECT_EQ(pty.Text(30, 8, 10), "          ");

  pty.Resize(100, 30);
  frontend.Present(text_, graphics_, PresentReason::kIdle);
  pty.Pump();
  EXPECT_EQ(pty.Text(1, 1, 25), "Current Working Directory");
  EXPECT_EQ(pty.Text(30, 8, 11), "Command : q");
  EXPECT_EQ(pty.Background(80, 25).index, Xterm(7));
  EXPECT_EQ(pty.Background(81, 25).index, -1)
      << "outside the 80 x 25 screen the terminal keeps its own look";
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
    DrawLayout(text_);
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
