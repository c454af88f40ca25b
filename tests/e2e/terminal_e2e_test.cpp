// The terminal's own keys through the real program: a command and its answer, help, history
// recall, and the parameter tool's disk mode on a saved file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/korax_session.hpp"
#include "text/utf8.hpp"

namespace korax::e2e {
namespace {

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
    s_ = StartAtTerminalScreen({"--simulate"}, dir_.path(), "\r");
    ASSERT_NE(s_, nullptr);
  }
  ScratchDir dir_{"term"};
  std::unique_ptr<TerminalSession> s_;
};

TEST_F(TerminalEndToEnd, CommandHelpAndHistory) {
  constexpr const char* kHelpTop = "---------------- help  menu ----------------";
  const Step steps[] = {
      {.keys = "#02\r", .until = {40, 10, "8 "}, .then = {40, 8, "#02 "}},
      {.keys = kF4, .shows = kHelpTop, .then = {20, 4, kHelpTop}},
      {.keys = "\033"},  // Escape does not close it
      {.keys = "\r", .until = {20, 4, "    "}},
      {.keys = "#03\r", .until = {40, 10, "350 "}},
      // Newest first: "#03", then the lone CR that closing help sent (it shows nothing), then
      // "#02".
      {.keys = kF5, .until = {40, 8, "#03"}},
      {.keys = kF5, .until = {40, 8, "   "}},
      {.keys = kF5, .until = {40, 8, "#02"}},
      {.keys = "\r", .until = {40, 10, "8 "}},
  };
  ASSERT_TRUE(RunSteps(*s_, steps));

  s_->Send(kF1);
  EXPECT_EQ(s_->WaitForExit(), 0) << s_->Dump();
}

// Shift, Ctrl and Alt with the function keys are keys of their own, as on the PC: Shift-F1
// starts a line with "T" and never ends the session, Ctrl-F2 clears nothing, Alt-F3 draws no
// graph.
TEST_F(TerminalEndToEnd, ModifiedFunctionKeysStartLinesInsteadOfActing) {
  struct KeyCase {
    const char* name;
    const char* sequence;
    const char* starts;
  };
  const KeyCase cases[] = {
      {"Shift-F1", "\033[1;2P", "T"},
      {"Ctrl-F2", "\033[1;5Q", "_"},
      {"Alt-F3", "\033[1;3R", "j"},
      {"rxvt Ctrl-F1", "\033[11^", "^"},
  };
  for (const KeyCase& c : cases) {
    s_->Send(c.sequence);
    s_->Send("X");
    ASSERT_TRUE(s_->WaitUntil([&] { return s_->Text(40, 8, 3) == std::string(c.starts) + "X "; }))
        << c.name << "\n"
        << s_->Dump();
    s_->Send("\r");
    EXPECT_EQ(s_->Text(30, 8, 10), "Command : ") << c.name;
  }
  s_->Send(kF1);
  EXPECT_EQ(s_->WaitForExit(), 0) << s_->Dump();
}

TEST_F(TerminalEndToEnd, DiskModeShowsASavedRecord) {
  {
    std::ofstream file(dir_.path() / "SET1.PRM", std::ios::binary);
    file << "SA1\r\n";
    for (int n = 0; n < 64; ++n) {
      file << "#" << n / 10 << n % 10 << "=" << (n == 0 ? "1234" : n == 63 ? "-9" : "") << "\r\n";
    }
  }
  const Step steps[] = {
      {.keys = kF7, .shows = "2-----working with disk"},
      {.keys = "2", .shows = "F2:Look"},
      {.keys = kF2, .shows = "Input filename:"},
      {.keys = "a:set1.prm\r", .shows = "Input serial number:"},
      {.keys = "a1\r",
       .shows = "Please press Enter key to see next page!",
       .then = {21, 1, "# 0=1234"}},
      {.keys = "\r", .shows = "default speed"},
      {.keys = "\r", .until = {21, 20, "#63=-9"}},
      {.keys = kF1, .shows = "Command : "},
  };
  ASSERT_TRUE(RunSteps(*s_, steps));
  s_->Send(kF1);
  EXPECT_EQ(s_->WaitForExit(), 0) << s_->Dump();
}

// Letters beyond ASCII in Linux names: the working directory on row 1 shows as its own letters,
// and a record file is found by its name typed in either case.
TEST(NamesEndToEnd, AccentedNamesShowAndAreFoundWhateverTheirCase) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("names");
  const std::filesystem::path here = dir.path() / "caf\u00e9-Gr\u00f6\u00dfe";
  std::filesystem::create_directory(here);
  {
    std::ofstream file(here / "M\u00fcller.PRM", std::ios::binary);
    file << "SA1\r\n";
    for (int n = 0; n < 64; ++n) file << "#" << n / 10 << n % 10 << "=" << n << "\r\n";
  }
  std::unique_ptr<TerminalSession> s = StartAtTerminalScreen({"--simulate"}, here, "\r");
  ASSERT_NE(s, nullptr);
  // Counted in letters: a path of more than 49 keeps its last 46 behind "...", and row 1 shows
  // 43 of them before "Axis".
  std::vector<std::string> letters;
  const std::string path = here.string();
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t from = at;
    ASSERT_TRUE(DecodeUtf8(path, at).has_value());
    letters.push_back(path.substr(from, at - from));
  }
  if (letters.size() > 49) {
    letters.erase(letters.begin(), letters.end() - 46);
    letters.insert(letters.begin(), 3, ".");
  }
  letters.resize(std::min<std::size_t>(letters.size(), 43));
  std::string shown;
  for (const std::string& letter : letters) shown += letter;
  EXPECT_EQ(s->Text(27, 1, static_cast<int>(letters.size())), shown) << s->Dump();

  const Step steps[] = {
      {.keys = kF7, .shows = "2-----working with disk"},
      {.keys = "2", .shows = "F2:Look"},
      {.keys = kF2, .shows = "Input filename:"},
      {.keys = "a:M\u00dcLLER.prm\r", .shows = "Input serial number:"},
      {.keys = "a1\r",
       .shows = "Please press Enter key to see next page!",
       .then = {21, 2, "# 1="}},
      {.keys = "\r\r\r"},
      {.keys = kF1, .shows = "Command : "},
  };
  ASSERT_TRUE(RunSteps(*s, steps));
  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
}

// Answers the drive sends unasked, one after the other, on the answer line: a shorter answer
// clears the longer one before it, a control byte is not shown, and commands and their
// answers go on as usual.
TEST(AnswersEndToEnd, EachAnswerReplacesTheOneBefore) {
  if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  ScratchDir dir("answers");
  PtyDrive drive(dir.path() / "ttyDRIVE");
  ASSERT_TRUE(drive.Open());
  std::unique_ptr<TerminalSession> s =
      StartAtTerminalScreen({"--com1", (dir.path() / "ttyDRIVE").string()}, dir.path(), "\r");
  ASSERT_NE(s, nullptr);
  const auto shows = [&](const std::string& text) {
    return s->WaitUntil([&] {
      drive.Serve();
      return s->Text(40, 10, 12) == text;
    });
  };
  drive.Send("98765432\r");
  EXPECT_TRUE(shows("98765432    ")) << s->Dump();
  drive.Send("01234\r");
  EXPECT_TRUE(shows("01234       ")) << s->Dump();
  drive.Send("12\a34\r");
  EXPECT_TRUE(shows("1234        ")) << s->Dump();
  s->Send("#05\r");
  EXPECT_TRUE(shows("505         ")) << s->Dump();
  EXPECT_EQ(s->Text(40, 8, 4), "#05 ");
  EXPECT_EQ(s->Cursor(), (std::pair<int, int>{40, 8}));
  s->Send(kF1);
  EXPECT_EQ(s->WaitForExit(), 0) << s->Dump();
}

}  // namespace
}  // namespace korax::e2e
