// The real korax in a terminal: title screen, port and bit-rate prompts, the terminal screen's
// layout and colours, and leaving with F1 or Ctrl-C with the terminal given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/vterm_harness.hpp"
#include "support/scratch_dir.hpp"

namespace korax::e2e {
namespace {

// The xterm palette entries nearest to the CGA colours the screen uses. Colours are checked by
// index: libvterm's own RGB table for entries 16-255 is not xterm's.
constexpr int kBlack = 16;       // 000000 -> 000000
constexpr int kBlue = 19;        // 0000AA -> 0000AF
constexpr int kRed = 124;        // AA0000 -> AF0000
constexpr int kLightGrey = 248;  // AAAAAA -> A8A8A8

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  }
  void TearDown() override { session_.reset(); }
  // From launch to the terminal screen with Enter at every prompt.
  void StartToTerminalScreen() {
    Launch launch;
    launch.args = {"--simulate"};
    launch.env = {{"KORAX_GRAPHICS", "symbols"}};
    launch.cwd = dir_.string();
    session_ = TerminalSession::Start(BinaryPath("korax"), launch);
    ASSERT_NE(session_, nullptr);
    ASSERT_TRUE(session_->WaitUntil([&] { return session_->AnyText(); })) << "no title screen";
    session_->Send("\r");
    ASSERT_TRUE(session_->WaitForText("Please input:")) << session_->Dump();
    session_->Send("\r");
    ASSERT_TRUE(session_->WaitForText("Please input baud rate")) << session_->Dump();
    session_->Send("\r");
    ASSERT_TRUE(session_->WaitForText("Initialization is finished !")) << session_->Dump();
    ASSERT_TRUE(session_->WaitForText("Answer  : ")) << session_->Dump();
    ASSERT_TRUE(session_->WaitForQuiet()) << session_->Dump();
  }
  void ExpectText(int column, int row, std::string_view text, int fg, int bg = kLightGrey) {
    EXPECT_EQ(session_->Text(column, row, static_cast<int>(text.size())), text)
        << "at (" << column << "," << row << ")\n"
        << session_->Dump();
    for (int c = column; c < column + static_cast<int>(text.size()); ++c) {
      // A blank shows its background alone: its foreground is not drawn.
      if (text[static_cast<std::size_t>(c - column)] != ' ') {
        EXPECT_EQ(session_->Foreground(c, row).index, fg) << "(" << c << "," << row << ")";
      }
      EXPECT_EQ(session_->Background(c, row).index, bg) << "(" << c << "," << row << ")";
    }
  }

  testing::ScratchDir scratch_{"korax-e2e-start"};
  const std::filesystem::path dir_ = scratch_.path();
  std::unique_ptr<TerminalSession> session_;
};

TEST_F(StartupTest, TerminalScreenLayoutInItsColours) {
  StartToTerminalScreen();
  ExpectText(1, 1, "Current Working Directory", kRed);
  ExpectText(70, 1, "Axis", kRed);
  ExpectText(75, 1, "*:", kBlack);
  ExpectText(20, 6, "Initialization is finished !  1200,n,8,1", kRed);
  ExpectText(30, 8, "Command : ", kRed);
  ExpectText(30, 10, "Answer  : ", kRed);
  struct Legend {
    int key_column, row;
    const char* key;
    int word_column;
    const char* word;
  };
  const Legend legends[] = {
      {2, 24, "F1", 5, "Exit"},         {11, 24, "F2", 14, "Clear"},
      {21, 24, "F3", 24, "Graphic"},    {33, 24, "F4", 36, "Help"},
      {42, 24, "F5", 45, "History"},    {54, 24, "F6", 57, "Copy File"},
      {68, 24, "F7", 71, "Parameter"},  {2, 25, "F8", 5, "Status"},
      {13, 25, "F9", 16, "Data Table"},
  };
  for (const Legend& legend : legends) {
    ExpectText(legend.key_column, legend.row, legend.key, kRed);
    ExpectText(legend.word_column, legend.row, legend.word, kBlack);
  }
  // Everything else is blue on light grey, true to the CGA colours.
  ExpectText(1, 15, std::string(80, ' '), kBlue);
  EXPECT_EQ(session_->Cursor(), (std::pair<int, int>{40, 8}));
  EXPECT_TRUE(session_->AltScreen());
}

TEST_F(StartupTest, F1EndsWithStatusZeroAndGivesTheTerminalBack) {
  StartToTerminalScreen();
  session_->Send("\033OP");
  EXPECT_EQ(session_->WaitForExit(), 0) << session_->Dump();
  EXPECT_FALSE(session_->AltScreen()) << "the alternate screen was not left";
}

TEST_F(StartupTest, CtrlCBreaksOffAndGivesTheTerminalBack) {
  StartToTerminalScreen();
  session_->Send("\x03");
  EXPECT_EQ(session_->WaitForExit(), 130);
  EXPECT_FALSE(session_->AltScreen());
  EXPECT_TRUE(session_->WaitForText("Control-Break hit.", std::chrono::milliseconds(2000)))
      << session_->Dump();
}

// With pixel pictures the title screen is an image; leaving it must bring the text back whole.
// With no choice the terminal is asked, and its answer must not leak in as typed keys.
TEST_F(StartupTest, PixelTitleScreenGivesWayToTheTextPrompts) {
  for (const char* protocol : {"sixel", "kitty", ""}) {
    Launch launch;
    launch.args = {"--simulate"};
    launch.env = {{"KORAX_GRAPHICS", protocol}};
    launch.cwd = dir_.string();
    session_ = TerminalSession::Start(BinaryPath("korax"), launch);
    ASSERT_NE(session_, nullptr);
    session_->WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    session_->Send("\r");
    EXPECT_TRUE(session_->WaitForText("Please input:")) << protocol << "\n" << session_->Dump();
    session_->Send("\033OP");
    session_.reset();
  }
}

TEST_F(StartupTest, ShrinkingTheWindowAsksForRoomAndGrowingItRedraws) {
  StartToTerminalScreen();
  session_->Resize(70, 20);
  ASSERT_TRUE(session_->WaitForText("Please enlarge to 80 x 25 (now 70 x 20)")) << session_->Dump();
  session_->Resize(90, 30);
  ASSERT_TRUE(session_->WaitForText("Current Working Directory")) << session_->Dump();
  ASSERT_TRUE(session_->WaitForQuiet()) << session_->Dump();
  ExpectText(30, 8, "Command : ", kRed);
  ExpectText(2, 25, "F8", kRed);
  EXPECT_EQ(session_->Background(81, 1).index, -1) << "beyond the screen the terminal's own";
}

TEST_F(StartupTest, TooSmallTerminalAsksToBeEnlarged) {
  Launch launch;
  launch.args = {"--simulate"};
  launch.env = {{"KORAX_GRAPHICS", "symbols"}};
  launch.cwd = dir_.string();
  launch.columns = 60;
  launch.rows = 20;
  session_ = TerminalSession::Start(BinaryPath("korax"), launch);
  ASSERT_NE(session_, nullptr);
  EXPECT_TRUE(session_->WaitForText("Please enlarge to 80 x 25 (now 60 x 20)")) << session_->Dump();
}

}  // namespace
}  // namespace korax::e2e
