// The frame presenter's bytes read back through libvterm in memory, without a pseudo-terminal:
// cells, colours and cursor, the bytes a change costs, the frame policy, graphics as symbols,
// and a window too small.
#include "host/frame_presenter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/terminal_layout.hpp"
#include "screen/graphics_screen.hpp"
#include "screen/text_screen.hpp"
#include "support/vterm_picture.hpp"

namespace korax {
namespace {

using testing::Picture;
using testing::ScreenShows;

constexpr std::int64_t kMs = 1'000'000;

int Xterm(int cga) { return kCgaToXterm256[static_cast<std::size_t>(cga)]; }

// A 256-colour UTF-8 terminal in memory that takes the presenter's bytes.
class VtermTerminal : public e2e::VtermReader, public ByteSink {
 public:
  VtermTerminal() : VtermReader(80, 25) {}
  void Write(std::string_view bytes) override {
    Feed(bytes);
    written_ += bytes.size();
    all += bytes;
  }
  // The bytes written since the last look.
  std::size_t Written() { return std::exchange(written_, 0); }
  std::string all;  // every byte written

 private:
  std::size_t written_ = 0;
};

// The terminal screen's colours: blue, red and black on light grey.
const testing::Legend kTerminalLegend = {{'b', 0x71}, {'r', 0x74}, {'k', 0x70}};

class PresenterTest : public ::testing::Test {
 protected:
  PresenterTest() { presenter_.Resize({.rows = 25, .columns = 80}); }
  // A window change, told to the terminal and to the presenter.
  void Resize(int columns, int rows) {
    terminal_.Resize(columns, rows);
    presenter_.Resize({.rows = rows, .columns = columns});
  }
  void Present(PresentReason reason = PresentReason::kIdle) {
    presenter_.Present(text_, graphics_, reason, now_ns_);
  }
  void DrawLayout() { testing::DrawTerminalLayout(text_); }

  VtermTerminal terminal_;
  FramePresenter presenter_{terminal_, TerminalCapabilities{}};
  TextScreen text_;
  GraphicsScreen graphics_;
  std::int64_t now_ns_ = 1'000'000'000;
};

// The layout as DrawTerminalLayout draws it.
const Picture kLayout{
    .text = R"(
Current Working Directory /home/service/drives






                             Command :

                             Answer  :















)",
    .attributes = R"(
rrrrrrrrrrrrrrrrrrrrrrrrrbkkkkkkkkkkkkkkkkkkkkb
b
b
b
b
b
b
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrb
b
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbrrrrrrrrrrb
b
b
b
b
b
b
b
b
b
b
b
b
b
b
b
)",
    .legend = kTerminalLegend,
    .cursor = Place{40, 8},
};

// `picture` with the text and the attribute letters of its row `row` in place of its own.
Picture WithRow(Picture picture, int row, const std::string& text, const std::string& attributes) {
  for (auto [lines, line] : {std::pair{&picture.text, &text}, {&picture.attributes, &attributes}}) {
    std::size_t at = 0;  // the line break that ends the row above
    for (int r = 1; r < row; ++r) at = lines->find('\n', at + 1);
    const std::size_t end = lines->find('\n', at + 1);
    lines->replace(at + 1, end - at - 1, *line);
  }
  return picture;
}

TEST_F(PresenterTest, ShowsCellsInTheirCgaColoursWithTheCursorInPlace) {
  DrawLayout();
  text_.MoveCursor(1, 3);
  text_.SetAttribute(0x1F);
  for (const int code : {0, 1, 3, 28, 29, 30, 31, 127, 130, 196, 219}) {
    text_.WriteChar(static_cast<std::uint8_t>(code == 0 ? ' ' : code));
  }
  text_.MoveCursor(1, 4);
  text_.SetAttribute(0xF4);  // blink bit set: shown without blinking, background light grey
  text_.WriteText("b");
  text_.MoveCursor(44, 8);
  Present();
  Picture shown = WithRow(WithRow(kLayout, 3, " ☺♥∟↔▲▼⌂é─█", "wwwwwwwwwwwb"), 4, "b", "rb");
  shown.legend.emplace_back('w', 0x1F);
  shown.cursor = Place{44, 8};
  EXPECT_TRUE(ScreenShows(terminal_, shown));
  EXPECT_FALSE(terminal_.Blink(1, 4));
}

TEST_F(PresenterTest, DrawsByDifferencesInFewBytes) {
  DrawLayout();
  Present();
  EXPECT_LE(terminal_.Written(), 6u * 1024u) << "the whole terminal screen from blank";
  EXPECT_TRUE(ScreenShows(terminal_, kLayout));

  Present();
  EXPECT_EQ(terminal_.Written(), 0u) << "nothing changed, nothing sent";

  // A typed character echoed on the command line.
  text_.WriteChar('x');
  Present();
  EXPECT_LE(terminal_.Written(), 32u);
  EXPECT_EQ(terminal_.Glyph(40, 8), U'x');
  EXPECT_EQ(terminal_.Cursor(), (std::pair{41, 8}));

  // One cell elsewhere, in another colour, with the cursor staying on the command line.
  const Place cursor = text_.HardwareCursor();
  text_.MoveCursor(20, 6);
  text_.SetForeground(4);
  text_.WriteChar('!');
  text_.MoveCursor(cursor.column, cursor.row);
  Present();
  EXPECT_LE(terminal_.Written(), 32u);
  EXPECT_EQ(terminal_.Glyph(20, 6), U'!');
  EXPECT_EQ(terminal_.Foreground(20, 6).index, Xterm(4));
  EXPECT_EQ(terminal_.Cursor(), (std::pair{cursor.column, cursor.row}));

  // Every cell changed but one colour scheme: still the whole screen within the limit.
  text_.SetAttribute(0x1F);
  text_.ClearWindow();
  text_.WriteText("Parameter page");
  Present();
  EXPECT_LE(terminal_.Written(), 6u * 1024u);
  const Picture page{
      .text = "Parameter page" + std::string(25, '\n'),
      .attributes = "w",
      .legend = {{'w', 0x1F}},
      .cursor = Place{15, 1},
  };
  EXPECT_TRUE(ScreenShows(terminal_, page));
}

TEST_F(PresenterTest, BusyOutputIsShownAtMostEveryFrameInterval) {
  DrawLayout();
  Present(PresentReason::kBusy);
  terminal_.Written();
  EXPECT_FALSE(presenter_.next_deadline_ns().has_value());

  now_ns_ += 10 * kMs;
  text_.WriteText("1");
  Present(PresentReason::kBusy);
  EXPECT_EQ(terminal_.Written(), 0u) << "held back";
  ASSERT_TRUE(presenter_.next_deadline_ns().has_value());
  EXPECT_EQ(*presenter_.next_deadline_ns(), now_ns_ - 10 * kMs + FramePresenter::kFrameIntervalNs);

  now_ns_ = *presenter_.next_deadline_ns();
  Present(PresentReason::kBusy);
  EXPECT_GT(terminal_.Written(), 0u);
  EXPECT_EQ(terminal_.Glyph(40, 8), U'1');
  EXPECT_FALSE(presenter_.next_deadline_ns().has_value());

  // The program going idle shows the newest screen at once.
  now_ns_ += 1 * kMs;
  text_.WriteText("2");
  Present();
  EXPECT_EQ(terminal_.Glyph(41, 8), U'2');
}

// A chart that streams costs the same whatever the rate of its answers: its frames are held to
// the frame rate even when the program goes idle between answers.
TEST_F(PresenterTest, GraphicsFramesAreShownAtMostEveryFrameIntervalEvenWhenIdle) {
  graphics_.set_active(true);
  Present();
  terminal_.Written();

  now_ns_ += 10 * kMs;
  graphics_.SetPixel(0, 0, 14);
  Present();
  EXPECT_EQ(terminal_.Written(), 0u) << "held back";
  ASSERT_TRUE(presenter_.next_deadline_ns().has_value());
  EXPECT_EQ(*presenter_.next_deadline_ns(), now_ns_ - 10 * kMs + FramePresenter::kFrameIntervalNs);

  now_ns_ = *presenter_.next_deadline_ns();
  Present();
  EXPECT_EQ(terminal_.Glyph(1, 1), U'\u2801');
  EXPECT_FALSE(presenter_.next_deadline_ns().has_value());
}

TEST_F(PresenterTest, GraphicsAsSymbolsAndTheTextScreenBackAfter) {
  DrawLayout();
  Present();

  graphics_.set_active(true);
  graphics_.background = 1;
  graphics_.Fill(1);
  graphics_.SetPixel(0, 0, 14);  // top left dot of cell (1, 1)
  graphics_.SetTextAttribute(0x0F);
  graphics_.ClearText();
  graphics_.MoveTextCursor(1, 3);
  graphics_.TeletypeText("Gain?");
  now_ns_ += 100 * kMs;
  Present();
  // The yellow dot in braille, the text written in white on the screen's blue, and not the
  // text screen.
  const Picture graph{
      .text = R"(
⠁

Gain?






















)",
      .attributes = R"(
yw
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
w
)",
      .legend = {{'y', 0x1E}, {'w', 0x1F}},
  };
  EXPECT_TRUE(ScreenShows(terminal_, graph));

  graphics_.set_active(false);
  now_ns_ += 100 * kMs;
  Present();
  EXPECT_TRUE(ScreenShows(terminal_, kLayout));
}

TEST_F(PresenterTest, TooSmallTerminalAsksToBeEnlargedThenRedrawsFully) {
  DrawLayout();
  Present();

  Resize(70, 20);
  text_.WriteText("q");
  Present();
  const Picture narrow{
      .text = "Please enlarge to 80 x 25 (now 70 x 20)" + std::string(20, '\n'),
      .area = {1, 1, 70, 20},
  };
  EXPECT_TRUE(ScreenShows(terminal_, narrow));

  Resize(79, 40);
  Present();
  const Picture short_rows{
      .text = "KORAX needs an 80 x 25 terminal: please enlarge this window (now 79 x 40)" +
              std::string(40, '\n'),
      .area = {1, 1, 79, 40},
  };
  EXPECT_TRUE(ScreenShows(terminal_, short_rows));

  Resize(100, 30);
  Present();
  Picture layout = kLayout;  // drawn whole, with the q typed meanwhile
  layout.text.replace(layout.text.find("Command :"), 9, "Command : q");
  layout.cursor = Place{41, 8};
  EXPECT_TRUE(ScreenShows(terminal_, layout));
  EXPECT_EQ(terminal_.Background(81, 25).index, -1)
      << "outside the 80 x 25 screen the terminal keeps its own look";
}

// A window that starts smaller than 80 x 25 on a terminal that takes xterm's window operations
// is asked to grow, never to shrink, and the frame waits a moment for it: a terminal that grows
// gets the screen, one that does not the request to the user. Without window operations, or
// for a window the user made smaller later, the user is asked at once.
TEST(FramePresenter, AWindowTooSmallAtTheStartIsAskedToGrowFirst) {
  const struct {
    const char* what;
    bool window_ops;
    int columns, rows;
    bool grows;
    std::string asked;  // the request, empty for none
  } cases[] = {
      {"80 x 24 that grows", true, 80, 24, true, "\x1b[8;25;80t"},
      {"120 x 24 that does not", true, 120, 24, false, "\x1b[8;25;120t"},
      {"no window operations", false, 80, 24, false, ""},
  };
  for (const auto& c : cases) {
    VtermTerminal terminal;
    terminal.Resize(c.columns, c.rows);
    TerminalCapabilities capabilities;
    capabilities.window_ops = c.window_ops;
    FramePresenter presenter(terminal, capabilities);
    presenter.Resize({.rows = c.rows, .columns = c.columns});
    TextScreen text;
    GraphicsScreen graphics;
    testing::DrawTerminalLayout(text);
    std::int64_t now = 1'000 * kMs;
    presenter.Present(text, graphics, PresentReason::kIdle, now);
    if (!c.asked.empty()) {
      EXPECT_EQ(terminal.all, c.asked) << c.what;
      EXPECT_EQ(presenter.next_deadline_ns(), now + FramePresenter::kGrowAnswerNs) << c.what;
      now += FramePresenter::kGrowAnswerNs - kMs;
      presenter.Present(text, graphics, PresentReason::kIdle, now);
      EXPECT_EQ(terminal.all, c.asked) << c.what << ": nothing yet";
    }
    if (c.grows) {
      terminal.Resize(80, 25);
      presenter.Resize({.rows = 25, .columns = 80});
    }
    now += kMs;
    presenter.Present(text, graphics, PresentReason::kIdle, now);
    const std::string expected =
        c.grows ? "Current Working Directory /home/" : "KORAX needs an 80 x 25 terminal:";
    EXPECT_EQ(terminal.Text(1, 1, 32), expected) << c.what;
    const std::size_t request = terminal.all.find("\x1b[8;25;");
    if (c.asked.empty()) {
      EXPECT_EQ(request, std::string::npos) << c.what;
    } else {
      EXPECT_EQ(terminal.all.find(c.asked, request + 1), std::string::npos) << c.what << ": once";
    }
  }
}

}  // namespace
}  // namespace korax
