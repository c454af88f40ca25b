// The real korax with --log: a session on the simulated drive is recorded byte for byte, and a
// log that cannot be opened stops the program before it starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/vterm_harness.hpp"
#include "support/scratch_dir.hpp"

namespace korax::e2e {
namespace {

// Runs korax with --log and compares the file it leaves with what was seen on the screen. Start
// adds the log option to the chosen line arguments and launches in a scratch directory; LogLines
// splits the file afterwards. The two tests that drive a session leave with F1 and wait for the
// exit before reading, so the log is complete by then. In the third, the program has to end by
// itself.
class LineLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
  }
  std::unique_ptr<TerminalSession> Start(const std::string& log_path,
                                         std::vector<std::string> line = {"--simulate"}) {
    Launch launch;
    launch.args = std::move(line);
    launch.args.insert(launch.args.end(), {"--log", log_path});
    launch.env = {{"KORAX_GRAPHICS", "symbols"}};
    launch.cwd = dir_.string();
    return TerminalSession::Start(BinaryPath("korax"), launch);
  }
  std::vector<std::string> LogLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testing::ScratchDir scratch_{"korax-e2e-log"};
  // Initialised from scratch_, so it must stay declared after it.
  const std::filesystem::path dir_ = scratch_.path();
};

TEST_F(LineLogTest, SessionIsRecordedAndAppended) {
  const std::filesystem::path log = dir_ / "line.log";
  // The temporary stream closes at the end of this statement, so the earlier line is on disk
  // before korax opens the log.
  std::ofstream(log) << "an earlier session\n";

  auto session = Start(log.string());
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->WaitUntil([&] { return session->AnyText(); })) << "no title screen";
  session->Send("\r");
  ASSERT_TRUE(session->WaitForText("Please input:")) << session->Dump();
  session->Send("\r");
  ASSERT_TRUE(session->WaitForText("Please input baud rate")) << session->Dump();
  session->Send("\r");
  ASSERT_TRUE(session->WaitForText("Answer  : ")) << session->Dump();
  session->Send("#00\r");
  ASSERT_TRUE(session->WaitUntil([&] { return session->Text(40, 10, 1) != " "; }))
      << "no answer\n"
      << session->Dump();
  // The answer ends at the first blank of the 20 cells read; with no blank, find gives npos and
  // substr keeps all 20.
  const std::string answer =
      session->Text(40, 10, 20).substr(0, session->Text(40, 10, 20).find(' '));
  session->Send("\033OP");
  ASSERT_EQ(session->WaitForExit(), 0) << session->Dump();

  const std::vector<std::string> lines = LogLines(log);
  ASSERT_GE(lines.size(), 4U);
  EXPECT_EQ(lines[0], "an earlier session");
  // Each entry: "YYYY-MM-DD HH:MM:SS.uuuuuu", a space, the direction and the bytes.
  std::string text;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The stamp takes 26 characters (19 up to the seconds, the point, 6 digits) and a space
    // follows at index 26, so the body starts at 27. More than 29 means a body of at least three
    // characters, such as a direction, a space and one byte.
    ASSERT_GT(lines[i].size(), 29U) << lines[i];
    EXPECT_EQ(lines[i][4], '-') << lines[i];
    EXPECT_EQ(lines[i][19], '.') << lines[i];
    EXPECT_EQ(lines[i][26], ' ') << lines[i];
    // Putting the newline back lets the searches below match an entry through to its end, so "#
    // COM1 1200 bps" cannot match a longer line.
    text += lines[i].substr(27) + "\n";
  }
  EXPECT_EQ(lines[1].substr(27, 8), "# korax ") << lines[1];
  EXPECT_NE(text.find("# COM1 1200 bps\n"), std::string::npos) << text;
  const std::size_t sent = text.find("> #00<CR>\n");
  ASSERT_NE(sent, std::string::npos) << text;
  // Searching from `sent` on demands that the answer was logged after the command, not merely
  // somewhere in the file.
  EXPECT_NE(text.find("< " + answer + "<CR>\n", sent), std::string::npos)
      << "answer '" << answer << "'\n"
      << text;
}

// With the device missing nothing reaches the line: typed commands are not logged as sent,
// and the log says why the device could not be opened, once.
TEST_F(LineLogTest, AMissingDeviceIsNotedAndNothingIsClaimedSent) {
  const std::filesystem::path log = dir_ / "line.log";
  // The scratch directory is fresh, so nothing of this name exists in it.
  const std::string device = (dir_ / "ttyNONE").string();
  auto session = Start(log.string(), {"--com1", device});
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->WaitUntil([&] { return session->AnyText(); })) << "no title screen";
  // Each Enter answers the screen before and brings up the text waited for: the title screen gives
  // the port prompt, that one the bit-rate prompt, and that one the terminal screen.
  for (const char* prompt : {"Please input:", "Please input baud rate", "Answer  : "}) {
    session->Send("\r");
    ASSERT_TRUE(session->WaitForText(prompt)) << session->Dump();
  }
  session->Send("#00\r");
  ASSERT_TRUE(session->WaitForText("Command : #00")) << session->Dump();
  session->Send("\033[17~");  // F6: a transfer of a file that is there
  // The file has to exist before its name is sent below; otherwise the transfer could fail for
  // want of a file and not for want of a line.
  std::ofstream(dir_ / "job.txt") << "LINE\n";
  ASSERT_TRUE(session->WaitForText("Input filename:")) << session->Dump();
  session->Send("job.txt\r");
  ASSERT_TRUE(session->WaitForText("Line lost at line 0")) << session->Dump();
  session->Send("\033OP");
  ASSERT_EQ(session->WaitForExit(), 0) << session->Dump();

  std::vector<std::string> bodies;
  for (const std::string& line : LogLines(log)) bodies.push_back(line.substr(27));
  // The exact count is the proof that nothing was claimed as sent: an entry for "#00" or for
  // "LINE" would make a fourth, and a second note about the device would too.
  ASSERT_EQ(bodies.size(), 3U) << ::testing::PrintToString(bodies);
  EXPECT_EQ(bodies[0].substr(0, 8), "# korax ");
  EXPECT_EQ(bodies[1], "# COM1 cannot be opened: " + device + ": no such device");
  EXPECT_EQ(bodies[2], "# COM1 1200 bps");
}

TEST_F(LineLogTest, LogThatCannotBeOpenedIsAUsageError) {
  // The parent directory is missing, so the log file cannot be created either.
  auto session = Start((dir_ / "no-such-directory" / "line.log").string());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->WaitForExit(), 2);
  EXPECT_TRUE(session->WaitForText("cannot open the log file")) << session->Dump();
  EXPECT_TRUE(session->WaitForText("No such file or directory")) << session->Dump();
}

}  // namespace
}  // namespace korax::e2e
