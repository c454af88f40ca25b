// The serial device vanishing and coming back under the real korax: a pseudo-terminal that the
// test holds as the drive's end, closed in the middle of an exchange, a parameter read and a
// file transfer, and replaced by a new one behind the same symbolic link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e/korax_session.hpp"

namespace korax::e2e {
namespace {

namespace fs = std::filesystem;

class LostLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("korax").c_str(), X_OK) != 0) GTEST_SKIP() << "korax is not built";
    ASSERT_TRUE(drive_.Open());
    // Named from korax's own directory, so row 6 has room for the whole notice.
    s_ = StartAtTerminalScreen({"--com1", kDevice}, dir_.path(), "\r");
    ASSERT_NE(s_, nullptr);
  }
  bool Wait(const std::function<bool()>& condition) {
    return s_->WaitUntil([&] {
      drive_.Serve();
      return condition();
    });
  }
  bool WaitText(const std::string& text) {
    return Wait([&] { return s_->Dump().find(text) != std::string::npos; });
  }
  // Loses the line, sees it reported, and brings it back on a new device.
  void LoseAndComeBack() {
    drive_.Close();
    ASSERT_TRUE(Wait([&] {
      return s_->Row(6).find(std::string(kDevice) + ": line lost") != std::string::npos;
    })) << s_->Dump();
    ASSERT_TRUE(drive_.Open());
    ASSERT_TRUE(Wait([&] { return s_->Text(20, 6, 20) == "Serial line is back."; })) << s_->Dump();
  }
  // The line works again: a command's answer shows, and F1 ends the run cleanly.
  void StillWorksAndEnds() {
    s_->Send("#42\r");
    EXPECT_TRUE(Wait([&] { return s_->Text(40, 10, 4) == "542 "; })) << s_->Dump();
    s_->Send(kF1);
    EXPECT_EQ(s_->WaitForExit(), 0);
    EXPECT_FALSE(s_->AltScreen());
  }

  static constexpr const char* kDevice = "ttyDRIVE";
  ScratchDir dir_{"lost-line"};
  fs::path link_ = dir_.path() / kDevice;
  PtyDrive drive_{link_};
  std::unique_ptr<TerminalSession> s_;
};

TEST_F(LostLine, InTheMiddleOfAnAnswer) {
  drive_.quiet = true;
  s_->Send("#07\r");
  ASSERT_TRUE(Wait([&] { return drive_.Count("#07") == 1; }));
  drive_.Send("50");  // half an answer, then the device goes
  // Nothing on the screen shows the two bytes arriving; give them time to cross.
  s_->WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  LoseAndComeBack();
  EXPECT_EQ(s_->Text(40, 8, 9), "Time out!") << "the unfinished answer times out";
  drive_.quiet = false;
  StillWorksAndEnds();
}

// The read waits for its answer without limit; once the device is back and the drive answers,
// it carries on to the end and the editor shows the whole set.
TEST_F(LostLine, DuringAParameterRead) {
  s_->Send(kF7);
  ASSERT_TRUE(WaitText("1"));
  drive_.quiet = true;
  s_->Send("1");
  ASSERT_TRUE(Wait([&] { return drive_.Count("#00") == 1; })) << s_->Dump();
  for (int n = 0; n < 10; ++n) {  // ten answers, then the device goes under the eleventh read
    drive_.Send("5" + std::to_string(n / 10) + std::to_string(n % 10) + "\r");
    ASSERT_TRUE(Wait([&] { return drive_.Count("#") == n + 2; })) << s_->Dump();
  }
  drive_.Close();
  ASSERT_TRUE(drive_.Open());
  drive_.quiet = false;
  // The question went down with the old device; the drive answers it late on the new one.
  for (int tries = 0; tries < 50 && drive_.Count("#11") == 0; ++tries) {
    drive_.Send("510\r");
    s_->WaitUntil(
        [&] {
          drive_.Serve();
          return drive_.Count("#11") > 0;
        },
        std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(Wait([&] { return drive_.Count("#63") == 1; })) << s_->Dump();
  // The page comes after its legend: wait for its last value.
  ASSERT_TRUE(Wait([&] { return s_->Text(25, 11, 3) == "510"; })) << s_->Dump();
  EXPECT_EQ(s_->Text(25, 10, 3), "509") << s_->Dump();
  s_->Send(kF1);  // leave the editor
  ASSERT_TRUE(WaitText("Answer  : ")) << s_->Dump();
  StillWorksAndEnds();
}

// A transfer whose line goes: nothing more is sent once it is lost, the transfer ends, row 13
// and TELK.ERR give the lines sent completely before the loss, and row 6 tells the user the
// line was lost.
TEST_F(LostLine, DuringAFileTransfer) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "LINE" + std::to_string(i) + "\r\n";
  std::ofstream(dir_.path() / "job.txt", std::ios::binary) << text;
  drive_.quiet = true;
  s_->Send(kF6);
  ASSERT_TRUE(WaitText("Input filename:"));
  s_->Send("job.txt\r");
  ASSERT_TRUE(Wait([&] { return drive_.Count("LINE") >= 5; })) << s_->Dump();
  drive_.Close();
  const int got_whole = drive_.Count("LINE");
  // The whole frame, not only its first rows, must be in before row 13 is read.
  ASSERT_TRUE(Wait([&] {
    return s_->Row(6).find("line lost") != std::string::npos &&
           s_->Row(13).find("not sent whole!") != std::string::npos &&
           s_->Cursor() == std::pair<int, int>{40, 8};
  })) << "the transfer has not ended\n"
      << s_->Dump();
  const std::string row13 = s_->Row(13).substr(29);
  const std::string before = "Line lost at line ", after = ": file not sent whole!";
  ASSERT_EQ(row13.substr(0, before.size()), before) << s_->Dump();
  const std::size_t end = row13.find(after);
  ASSERT_NE(end, std::string::npos) << s_->Dump();
  const int line = std::stoi(row13.substr(before.size(), end - before.size()));
  EXPECT_GE(line, got_whole);
  EXPECT_LT(line, 200);
  EXPECT_EQ(ReadWholeFile(dir_.path() / "TELK.ERR"),
            "Line lost at line " + std::to_string(line) + "\r\n");
  EXPECT_EQ(s_->Text(30, 12, 51), std::string(51, ' ')) << "the prompt row is cleared";
  ASSERT_TRUE(drive_.Open());
  ASSERT_TRUE(Wait([&] { return s_->Text(20, 6, 20) == "Serial line is back."; })) << s_->Dump();
  drive_.quiet = false;
  StillWorksAndEnds();
  EXPECT_EQ(drive_.Count("LINE"), got_whole) << "nothing of the file after the loss";
}

}  // namespace
}  // namespace korax::e2e
